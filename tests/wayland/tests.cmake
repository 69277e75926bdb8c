# Tests under a headless sway (wlroots virtual pointer and keyboard, the
# program under XWayland). Each test program starts its own sway; without
# sway or XWayland the tests skip with one line (fail with CI=true).
set(TIVORN_WAYLAND_TESTS_DIR ${TIVORN_TESTS_DIR}/wayland)

set(probe_sources)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
tivorn_wayland_protocol(${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
  xdg-shell ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols probe_sources)
add_executable(wayland_probe ${TIVORN_WAYLAND_TESTS_DIR}/wayland_probe.cpp ${probe_sources})
target_include_directories(wayland_probe SYSTEM PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
target_link_libraries(wayland_probe PRIVATE PkgConfig::WAYLAND_CLIENT PkgConfig::XKBCOMMON)

add_library(tivorn_wayland_rig STATIC
  ${TIVORN_WAYLAND_TESTS_DIR}/sway_rig.cpp
  ${TIVORN_WAYLAND_TESTS_DIR}/probe_process.cpp
  ${TIVORN_WAYLAND_TESTS_DIR}/wayland_rig.cpp)
target_include_directories(tivorn_wayland_rig PUBLIC ${TIVORN_WAYLAND_TESTS_DIR})
target_link_libraries(tivorn_wayland_rig PUBLIC tivorn_test_support)
target_compile_definitions(tivorn_wayland_rig PUBLIC
  WAYLAND_PROBE_PROGRAM="$<TARGET_FILE:wayland_probe>")

file(GLOB TIVORN_WAYLAND_TESTS CONFIGURE_DEPENDS ${TIVORN_WAYLAND_TESTS_DIR}/*_test.cpp)
foreach(source ${TIVORN_WAYLAND_TESTS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  if(name MATCHES "_contract_test$")
    # The facility contract, here on the wlroots facility.
    target_sources(${name} PRIVATE ${TIVORN_TESTS_DIR}/contract/facility_contract.cpp)
    target_include_directories(${name} PRIVATE ${TIVORN_TESTS_DIR}/contract)
    target_link_libraries(${name} PRIVATE PkgConfig::XKBCOMMON)
  endif()
  target_link_libraries(${name} PRIVATE tivorn_wayland_rig GTest::gtest_main)
  add_dependencies(${name} tivorn wayland_probe test_guard)
  add_test(NAME ${name} COMMAND ${TIVORN_TEST_GUARD} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "wayland;display")
endforeach()
