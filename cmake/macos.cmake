# The Mac build: the program as the application bundle Tivorn.app
# with our Info.plist and an icon made from the SVG at build time.
# `make macos` builds the target macos_package, which makes the bundle
# self-contained (Tcl/Tk inside; ICU is the system's), signs it ad hoc and
# zips it.

set(TIVORN_BUNDLE_EXECUTABLE Tivorn)
set_target_properties(tivorn PROPERTIES OUTPUT_NAME ${TIVORN_BUNDLE_EXECUTABLE})

configure_file(${TIVORN_ROOT}/packaging/macos/Info.plist.in
  ${CMAKE_CURRENT_BINARY_DIR}/macos/Info.plist @ONLY)

set(TIVORN_ICNS ${CMAKE_CURRENT_BINARY_DIR}/macos/Tivorn.icns)
add_custom_command(OUTPUT ${TIVORN_ICNS}
  COMMAND ${CMAKE_COMMAND} -DSVG=${TIVORN_ROOT}/packaging/icons/tivorn.svg
          -DICNS=${TIVORN_ICNS} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/macos/icns
          -P ${TIVORN_ROOT}/packaging/macos/make-icns.cmake
  DEPENDS ${TIVORN_ROOT}/packaging/icons/tivorn.svg ${TIVORN_ROOT}/packaging/macos/make-icns.cmake
  COMMENT "Tivorn.icns from tivorn.svg")
# The picture that the running program gives Tk for its Dock icon.
set(TIVORN_DOCK_PICTURE ${TIVORN_ROOT}/packaging/icons/hicolor/256x256/apps/tivorn.png)
set_source_files_properties(${TIVORN_ICNS} ${TIVORN_DOCK_PICTURE} PROPERTIES
  MACOSX_PACKAGE_LOCATION Resources)
target_sources(tivorn PRIVATE ${TIVORN_ICNS} ${TIVORN_DOCK_PICTURE})
set_target_properties(tivorn PROPERTIES
  MACOSX_BUNDLE TRUE
  MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_BINARY_DIR}/macos/Info.plist)

# The self-contained, signed bundle and its zip.
if(NOT TIVORN_MACOS_ZIP)
  set(TIVORN_MACOS_ZIP ${CMAKE_CURRENT_BINARY_DIR}/tivorn-${PROJECT_VERSION}-macos.zip)
endif()
pkg_get_variable(TIVORN_TK_LIBDIR ${TK_MODULE_NAME} libdir)
add_custom_target(macos_package
  COMMAND ${CMAKE_COMMAND}
          -DAPP=$<TARGET_BUNDLE_DIR:tivorn>
          -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/macos/stage
          -DTCLTK_LIBDIR=${TIVORN_TK_LIBDIR}
          "-DLIBRARY_DIRS=${TIVORN_TK_LIBDIR};${TK_LIBRARY_DIRS}"
          -DZIP=${TIVORN_MACOS_ZIP}
          -P ${TIVORN_ROOT}/packaging/macos/bundle.cmake
  DEPENDS tivorn
  VERBATIM)
