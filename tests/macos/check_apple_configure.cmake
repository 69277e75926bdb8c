# Configures the project as a Mac would, here on Linux: APPLE set by hand,
# the host's Tcl/Tk, ICU, RapidJSON and GoogleTest standing in for
# Homebrew's. It catches what CMake sees on the Mac's side (targets made
# twice, files that are gone, the bundle's rules) without a Mac; compiling
# for one still needs a Mac.
#
#   cmake -DSOURCE=<project> -DBINARY=<scratch folder> -P check_apple_configure.cmake
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DAPPLE=ON
          -DTIVORN_BUILD_TESTS=ON -DTIVORN_BUILD_BENCH=OFF
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The Mac configuration fails:\n${output}")
endif()
# The Mac's branch was taken: the bundle's Info.plist and the Mac's unit
# tests, and none of the Linux-only test folders.
foreach(made macos/Info.plist tests/unit_tests[1]_include.cmake)
  if(NOT EXISTS ${BINARY}/${made})
    message(FATAL_ERROR "The Mac configuration made no ${made}:\n${output}")
  endif()
endforeach()
if(EXISTS ${BINARY}/tests/macos OR EXISTS ${BINARY}/tests/package)
  message(FATAL_ERROR "The Mac configuration took Linux's test folders")
endif()
file(REMOVE_RECURSE ${BINARY})
