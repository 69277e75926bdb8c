# The Mac program's own pieces run here against the simulated system: the
# permission checks (macos_permissions.cpp over the simulated functions).
# Built on every system but the Mac, where the real frameworks stand in.
if(APPLE)
  return()
endif()

set(TIVORN_MACOS_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(macos_permissions_test
  ${TIVORN_MACOS_TESTS_DIR}/permissions_test.cpp
  ${TIVORN_MACOS_TESTS_DIR}/sim/permissions_sim.cpp
  ${TIVORN_ROOT}/src/platform/macos_permissions.cpp)
target_include_directories(macos_permissions_test PRIVATE
  ${TIVORN_ROOT}/src
  ${TIVORN_MACOS_TESTS_DIR}/declared
  ${TIVORN_MACOS_TESTS_DIR}/sim)
target_compile_options(macos_permissions_test PRIVATE -Wall -Wextra)
target_link_libraries(macos_permissions_test PRIVATE GTest::gtest_main)
gtest_discover_tests(macos_permissions_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS macos)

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
