# Makes the Mac application that runs without Homebrew, signs it and packs
# it as a zip. Run by the target macos_package (make macos):
#   cmake -DAPP=<built Tivorn.app> -DSTAGE=<folder> -DTCLTK_LIBDIR=<lib folder of Tcl/Tk>
#         -DLIBRARY_DIRS=<folders to find dylibs in> -DZIP=<zip file> -P bundle.cmake
#
# In the bundle:
#   Contents/MacOS/Tivorn            the program
#   Contents/Frameworks/*.dylib      Tcl and Tk, found by otool; fixup_bundle
#                                    copies them and rewrites the install
#                                    names (install_name_tool) to
#                                    @executable_path/../Frameworks/...
#   Contents/Resources/lib/tcl8.6, tk8.6, tcl8
#                                    Tcl's and Tk's script libraries, with
#   Contents/lib -> Resources/lib    where Tcl looks for them relative to
#                                    the program (bundle-layout.cmake)
# ICU is the system's (libicucore, opened at run time), so none is carried.
# Whatever install_name_tool changed loses its signature; the whole bundle is
# then signed ad hoc (codesign -s -): Apple silicon runs no unsigned code,
# and the system ties the granted permissions to that signature, so a broken
# one would make it ask again after each build.
cmake_minimum_required(VERSION 3.20)

foreach(required APP STAGE TCLTK_LIBDIR ZIP)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "bundle.cmake: ${required} is not set")
  endif()
endforeach()

get_filename_component(app_name ${APP} NAME)
set(bundle ${STAGE}/${app_name})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
# cp -R keeps the bundle's symbolic links and modes as they are.
execute_process(COMMAND cp -R ${APP} ${STAGE}/ COMMAND_ERROR_IS_FATAL ANY)

# Tcl's and Tk's script libraries (bundle-layout.cmake says where and why).
include(${CMAKE_CURRENT_LIST_DIR}/bundle-layout.cmake)
tivorn_bundle_script_libraries(${bundle} ${TCLTK_LIBDIR})

# The libraries: fixup_bundle copies every non-system dylib the program
# loads into Contents/Frameworks and points the program at the copies.
include(BundleUtilities)
set(BU_CHMOD_BUNDLE_ITEMS ON)
fixup_bundle(${bundle} "" "${LIBRARY_DIRS}")
verify_app(${bundle})

execute_process(COMMAND codesign --force --deep --sign - ${bundle} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND codesign --verify --deep --strict ${bundle} COMMAND_ERROR_IS_FATAL ANY)

# ditto keeps what a Mac keeps in a bundle (links, modes, signatures).
get_filename_component(zip_dir ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_dir})
file(REMOVE ${ZIP})
execute_process(COMMAND ditto -c -k --keepParent ${bundle} ${ZIP} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Tivorn for the Mac: ${ZIP}")
