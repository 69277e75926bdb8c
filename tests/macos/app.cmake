# The Mac bundle's pieces that can be made and checked off the Mac. (The
# Mac program's code runs here in tests/macos/CMakeLists.txt, on the
# simulated system.)
if(APPLE)
  return()
endif()

set(TIVORN_MACOS_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})

# The project configured as on a Mac, with the host's packages.
add_test(NAME macos_configure
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${TIVORN_ROOT}
          -DBINARY=${CMAKE_CURRENT_BINARY_DIR}/macos/apple-configure
          -P ${TIVORN_MACOS_TESTS_DIR}/check_apple_configure.cmake)
set_tests_properties(macos_configure PROPERTIES LABELS macos TIMEOUT 300)

# The bundle's Info.plist as the Mac build configures it, read back with
# Python's plist reader (plutil is the Mac's).
find_package(Python3 COMPONENTS Interpreter)
set(TIVORN_BUNDLE_EXECUTABLE Tivorn)
configure_file(${TIVORN_ROOT}/packaging/macos/Info.plist.in
  ${CMAKE_CURRENT_BINARY_DIR}/macos/Info.plist @ONLY)
add_test(NAME macos_info_plist
  COMMAND ${Python3_EXECUTABLE} ${TIVORN_MACOS_TESTS_DIR}/check_info_plist.py
          ${CMAKE_CURRENT_BINARY_DIR}/macos/Info.plist ${PROJECT_VERSION} ${TIVORN_BUNDLE_EXECUTABLE})
set_tests_properties(macos_info_plist PROPERTIES LABELS macos)

# The icon file, made from the SVG as on the Mac (png2icns for iconutil).
add_test(NAME macos_icns
  COMMAND ${TIVORN_MACOS_TESTS_DIR}/check_icns.sh ${TIVORN_ROOT} ${CMAKE_CURRENT_BINARY_DIR}/macos/icns)
set_tests_properties(macos_icns PROPERTIES LABELS macos TIMEOUT 120)

# Where the bundle puts Tcl's and Tk's script libraries, on a made-up tree,
# against the places Tcl and Tk look for them relative to the program.
add_test(NAME macos_bundle_layout
  COMMAND ${CMAKE_COMMAND} -DROOT=${TIVORN_ROOT} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/macos/layout
          -P ${TIVORN_MACOS_TESTS_DIR}/check_bundle_layout.cmake)
set_tests_properties(macos_bundle_layout PROPERTIES LABELS macos)

# The script that builds the Mac's Tcl/Tk runs only on a Mac; here it is
# at least read by shellcheck, with the helper it sources.
find_program(SHELLCHECK shellcheck)
if(SHELLCHECK)
  add_test(NAME macos_build_deps_shellcheck
    COMMAND ${SHELLCHECK} -x ${TIVORN_ROOT}/packaging/macos/build-deps.sh)
  set_tests_properties(macos_build_deps_shellcheck PROPERTIES LABELS macos)
endif()
