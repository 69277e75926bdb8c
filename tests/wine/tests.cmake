# The Windows build's tests, run under Wine (included by tests/CMakeLists.txt).
# Every entry runs through tests/wine/with-wine-prefix, which gives it a
# private Wine prefix and X display unless the caller (make test) already
# made one for the whole run. Entries are whole binaries: asking a gtest
# binary for its list under Wine costs a Wine start per test.

tivorn_add_googletest()
if(CMAKE_CROSSCOMPILING)
  set(TIVORN_WINE ${TIVORN_TESTS_DIR}/wine/with-wine-prefix wine)
else()
  set(TIVORN_WINE)  # built on Windows: the tests run as they are
endif()

# The portable part of the test helpers; the rest speaks X11 or /proc.
add_library(tivorn_test_support STATIC
  ${TIVORN_TESTS_DIR}/support/empty.cpp
  ${TIVORN_TESTS_DIR}/support/polling.cpp
  ${TIVORN_TESTS_DIR}/support/temp_dir.cpp
  ${TIVORN_TESTS_DIR}/support/scripted_dialogs.cpp
  ${TIVORN_TESTS_DIR}/support/tk_wait.cpp)
target_include_directories(tivorn_test_support PUBLIC ${TIVORN_TESTS_DIR}/support)
target_compile_options(tivorn_test_support PRIVATE -Wall -Wextra)
target_link_libraries(tivorn_test_support PUBLIC tivorn_core GTest::gtest)
target_compile_definitions(tivorn_test_support PUBLIC
  TIVORN_TEST_DATA_DIR="${TIVORN_TESTS_DIR}/data")

# Unit tests: the same sources as on Linux, but those that need POSIX: the
# hotkey manager's (/proc) and the user files' (a full disk through
# setrlimit).
file(GLOB TIVORN_UNIT_TESTS CONFIGURE_DEPENDS ${TIVORN_TESTS_DIR}/unit/*.cpp)
list(REMOVE_ITEM TIVORN_UNIT_TESTS
  ${TIVORN_TESTS_DIR}/unit/hotkey_manager_test.cpp
  ${TIVORN_TESTS_DIR}/unit/user_files_test.cpp)
add_executable(unit_tests ${TIVORN_UNIT_TESTS} ${TIVORN_TESTS_DIR}/contract/facility_contract.cpp)
target_include_directories(unit_tests PRIVATE ${TIVORN_TESTS_DIR}/contract)
target_compile_options(unit_tests PRIVATE -Wall -Wextra)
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

# Tests of the Windows input facility against a probe window: their own
# folder, which also builds on its own.
if(EXISTS ${TIVORN_TESTS_DIR}/windows/CMakeLists.txt)
  add_subdirectory(${TIVORN_TESTS_DIR}/windows ${CMAKE_CURRENT_BINARY_DIR}/windows)
endif()

# tivorn.exe from the zip, end to end: a test window that logs the clicks it
# gets, a tool that closes a window or ends the session for it, and the
# script that drives them with xdotool.
foreach(tool click_target window_tool)
  add_executable(${tool} ${TIVORN_TESTS_DIR}/wine/${tool}.cpp)
  target_compile_options(${tool} PRIVATE -Wall -Wextra)
  target_compile_definitions(${tool} PRIVATE UNICODE _UNICODE)
  target_link_libraries(${tool} PRIVATE tivorn::static_runtime)
endforeach()
if(CMAKE_CROSSCOMPILING)
  add_test(NAME wine_program
    COMMAND ${TIVORN_TESTS_DIR}/wine/with-wine-prefix ${TIVORN_TESTS_DIR}/wine/program_test.sh
      ${TIVORN_ZIP} $<TARGET_FILE:click_target> $<TARGET_FILE:window_tool>)
  set_tests_properties(wine_program PROPERTIES TIMEOUT 900 LABELS wine)
endif()

# The screenshots program of the Linux build, for pictures of the window
# under Wine (make screenshots runs it from the unpacked zip).
add_executable(screenshots ${TIVORN_TESTS_DIR}/tools/screenshots.cpp)
target_compile_options(screenshots PRIVATE -Wall -Wextra)
target_link_libraries(screenshots PRIVATE tivorn_test_support)
