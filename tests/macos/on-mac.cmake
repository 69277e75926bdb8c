# The tests on a Mac (included by tests/CMakeLists.txt when building there):
# the unit tests, with the portable part of the test helpers; the rest
# speaks X11 or reads /proc. The Mac's own pieces are tested on Linux against
# the simulated system (tests/macos/), and the window needs a person on the
# Mac for now.
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(tivorn_test_support STATIC
  ${TIVORN_TESTS_DIR}/support/empty.cpp
  ${TIVORN_TESTS_DIR}/support/polling.cpp
  ${TIVORN_TESTS_DIR}/support/temp_dir.cpp
  ${TIVORN_TESTS_DIR}/support/scripted_dialogs.cpp
  ${TIVORN_TESTS_DIR}/support/tk_wait.cpp)
target_include_directories(tivorn_test_support PUBLIC ${TIVORN_TESTS_DIR}/support)
target_link_libraries(tivorn_test_support PUBLIC tivorn_core GTest::gtest)
target_compile_definitions(tivorn_test_support PUBLIC
  TIVORN_TEST_DATA_DIR="${TIVORN_TESTS_DIR}/data")

# Not here: the hotkey manager's unit tests (they look for its child
# processes in /proc) and the user files' (a full disk through a Linux
# mount).
file(GLOB TIVORN_UNIT_TESTS CONFIGURE_DEPENDS ${TIVORN_TESTS_DIR}/unit/*.cpp)
list(REMOVE_ITEM TIVORN_UNIT_TESTS
  ${TIVORN_TESTS_DIR}/unit/hotkey_manager_test.cpp
  ${TIVORN_TESTS_DIR}/unit/user_files_test.cpp)
list(FILTER TIVORN_UNIT_TESTS EXCLUDE REGEX "/unit/uinput_[^/]*$")  # Linux only
add_executable(unit_tests ${TIVORN_UNIT_TESTS})
target_link_libraries(unit_tests PRIVATE tivorn_test_support GTest::gtest_main)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
