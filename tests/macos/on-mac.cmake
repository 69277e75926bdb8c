# The tests on a Mac (included by tests/CMakeLists.txt when building there,
# after it made tivorn_test_support from the portable helpers in support/):
# the unit tests. The rest speaks X11 or reads /proc. The Mac's own pieces
# are tested on Linux against the simulated system (tests/macos/), and the
# window needs a person on the Mac for now.

# Not here: those in unit/linux/, such as the hotkey manager's (they look
# for its child processes in /proc), the user files' (a full disk
# through a Linux mount) and the Wayland desktops' binding lines (keysym
# names, which only Linux has).
file(GLOB TIVORN_UNIT_TESTS CONFIGURE_DEPENDS ${TIVORN_TESTS_DIR}/unit/*.cpp)
# With the facility contract, which the null facility's observer runs.
add_executable(unit_tests ${TIVORN_UNIT_TESTS} ${TIVORN_TESTS_DIR}/contract/facility_contract.cpp)
target_include_directories(unit_tests PRIVATE ${TIVORN_TESTS_DIR}/contract)
target_link_libraries(unit_tests PRIVATE tivorn_test_support GTest::gtest_main)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
