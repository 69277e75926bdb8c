# The Windows build's tests, run under Wine (included by tests/CMakeLists.txt).
# Every entry runs through tests/wine/with-wine-prefix, which gives it a
# private Wine prefix and X display unless the caller (make test) already
# made one for the whole run. Entries are whole binaries: asking a gtest
# binary for its list under Wine costs a Wine start per test.

if(CMAKE_CROSSCOMPILING)
  set(TIVORN_WINE ${TIVORN_TESTS_DIR}/wine/with-wine-prefix wine)
else()
  set(TIVORN_WINE)  # built on Windows: the tests run as they are
endif()

# A test binary whose window needs Tcl/Tk, run from the unpacked zip beside
# tivorn.exe (tests/wine/run-from-zip.sh); only where the zip is cross-built
# and the tests run under Wine.
function(tivorn_wine_test_from_zip name target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name}
      COMMAND ${TIVORN_TESTS_DIR}/wine/with-wine-prefix ${TIVORN_TESTS_DIR}/wine/run-from-zip.sh
        ${TIVORN_ZIP} $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS wine)
  endif()
endfunction()

# Unit tests: the same sources as on Linux, but those in unit/linux/ that
# need POSIX or Linux: the hotkey manager's (/proc), the user files' (a
# full disk through setrlimit), those of the Linux-only uinput back end and
# the Wayland desktops' binding lines (keysym names, which only Linux has).
file(GLOB TIVORN_UNIT_TESTS CONFIGURE_DEPENDS ${TIVORN_TESTS_DIR}/unit/*.cpp)
add_executable(unit_tests ${TIVORN_UNIT_TESTS} ${TIVORN_TESTS_DIR}/contract/facility_contract.cpp)
target_include_directories(unit_tests PRIVATE ${TIVORN_TESTS_DIR}/contract)
target_link_libraries(unit_tests PRIVATE tivorn_test_support GTest::gtest_main)
# Tests that reach the window code load Tcl/Tk's DLLs, which Windows looks
# for beside the program.
if(TIVORN_TCLTK_DLLS)
  add_custom_command(TARGET unit_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TIVORN_TCLTK_DLLS} $<TARGET_FILE_DIR:unit_tests>)
endif()
# Unit tests that still assume Linux in what they check, each with its
# reason; they run everywhere else. Remove an entry once its test asks the
# platform layer instead.
set(TIVORN_UNIT_TESTS_NOT_ON_WINDOWS
  # read the worker's name with pthread_getname_np; Windows names threads
  # with SetThreadDescription
  ClickEngine.StartIsRefusedWhileRunningAndTheRunGoesOn
  PlayerTest.LoopsReportProgressAndPauseOnlyBetweenLoops
  # expect the POSIX text "No such file or directory"
  JsonFiles.FailuresCarryTheSystemMessage
  # needs a symbolic link, which Wine cannot make
  ConfigLoad.AnUnreadableLinkedFileIsKeptAsItsContent)
list(JOIN TIVORN_UNIT_TESTS_NOT_ON_WINDOWS ":" TIVORN_UNIT_TESTS_FILTER)
add_test(NAME wine_unit_tests
  COMMAND ${TIVORN_WINE} $<TARGET_FILE:unit_tests> --gtest_filter=-${TIVORN_UNIT_TESTS_FILTER})
set_tests_properties(wine_unit_tests PROPERTIES TIMEOUT 900 LABELS wine)

# Tests of the Windows input facility against a probe window.
add_subdirectory(${TIVORN_TESTS_DIR}/windows ${CMAKE_CURRENT_BINARY_DIR}/windows)

# tivorn.exe from the zip, end to end: a test window that logs the clicks it
# gets, a tool that closes a window or ends the session for it, and the
# script that drives them with xdotool.
foreach(tool click_target window_tool)
  add_executable(${tool} ${TIVORN_TESTS_DIR}/wine/${tool}.cpp)
  target_compile_definitions(${tool} PRIVATE UNICODE _UNICODE)
  target_link_libraries(${tool} PRIVATE tivorn::static_runtime)
endforeach()
if(CMAKE_CROSSCOMPILING)
  add_test(NAME wine_program
    COMMAND ${TIVORN_TESTS_DIR}/wine/with-wine-prefix ${TIVORN_TESTS_DIR}/wine/program_test.sh
      ${TIVORN_ZIP} $<TARGET_FILE:click_target> $<TARGET_FILE:window_tool>)
  set_tests_properties(wine_program PROPERTIES TIMEOUT 900 LABELS wine)
endif()

# The window's layout at a table of sizes, the same test as on Linux, run
# from the unpacked zip so that it uses the zip's own Tcl/Tk and fonts.
add_executable(gui_layout_test ${TIVORN_TESTS_DIR}/display/gui_layout_test.cpp)
target_link_libraries(gui_layout_test PRIVATE tivorn_test_support GTest::gtest_main)
tivorn_wine_test_from_zip(wine_gui_layout gui_layout_test)
