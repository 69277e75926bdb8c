# tivorn.exe for Windows: a window program without a console, with version
# information, icon and manifest, and the zip that carries it with Tcl/Tk.
# Included by the top-level CMakeLists.txt after the target tivorn exists.

# No console window behind the program; the tests keep theirs.
target_link_options(tivorn PRIVATE -mwindows)

set(TIVORN_ICON ${TIVORN_ROOT}/packaging/icons/tivorn.ico)
if(EXISTS ${TIVORN_ICON})
  # The lowest resource id is the one Explorer and the task bar show.
  set(TIVORN_RC_ICON "1 ICON \"${TIVORN_ICON}\"")
else()
  set(TIVORN_RC_ICON "// no icon yet: packaging/icons/tivorn.ico is missing")
endif()
set(TIVORN_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/tivorn.exe.manifest)
configure_file(${TIVORN_ROOT}/packaging/windows/tivorn.exe.manifest.in ${TIVORN_RC_MANIFEST} @ONLY)
configure_file(${TIVORN_ROOT}/packaging/windows/tivorn.rc.in
  ${CMAKE_CURRENT_BINARY_DIR}/tivorn.rc @ONLY)
enable_language(RC)
target_sources(tivorn PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tivorn.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/tivorn.rc APPEND PROPERTY
  OBJECT_DEPENDS ${TIVORN_RC_MANIFEST})

# The folder a user unpacks: tivorn.exe with the Tcl/Tk DLLs beside it and
# their script libraries in lib/ (found relative to the exe, see src/tk/tk.cpp).
set(TIVORN_ZIP_NAME tivorn-${PROJECT_VERSION}-windows-x64.zip)
set(TIVORN_ZIP ${CMAKE_BINARY_DIR}/${TIVORN_ZIP_NAME} CACHE FILEPATH "Where the Windows zip is written")
set(TIVORN_STAGE ${CMAKE_BINARY_DIR}/package)
# The text names the version of project(); stage.cmake keeps its file name.
configure_file(${TIVORN_ROOT}/packaging/windows/LIESMICH.txt.in
               ${CMAKE_BINARY_DIR}/packaging/LIESMICH.txt @ONLY)
add_custom_target(windows_package
  COMMAND ${CMAKE_COMMAND}
    -DPROGRAM=$<TARGET_FILE:tivorn>
    -DTCLTK_PREFIX=${TIVORN_TCLTK_PREFIX}
    -DSTAGE=${TIVORN_STAGE}
    -DZIP=${TIVORN_ZIP}
    -DSTRIP=${CMAKE_STRIP}
    -DOBJDUMP=${CMAKE_OBJDUMP}
    -DREADME=${CMAKE_BINARY_DIR}/packaging/LIESMICH.txt
    -P ${TIVORN_ROOT}/packaging/windows/stage.cmake
  DEPENDS tivorn
  COMMENT "Packing ${TIVORN_ZIP_NAME}"
  VERBATIM)
