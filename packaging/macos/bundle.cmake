# Makes the Mac application that runs without Homebrew, signs it and packs
# it as a zip. Run by the target macos_package (make macos):
#   cmake -DAPP=<built Tivorn.app> -DSTAGE=<folder> -DTCLTK_LIBDIR=<lib folder of Tcl/Tk>
#         -DLIBRARY_DIRS=<folders to find dylibs in> -DZIP=<zip file> -P bundle.cmake
#
# In the bundle:
#   Contents/MacOS/Tivorn            the program
#   Contents/Frameworks/*.dylib      every library it needs beyond the system's
#                                    (Tcl, Tk, ICU), found by otool, their
#                                    install names rewritten by fixup_bundle
#   Contents/Resources/lib/tcl8.6, tk8.6
#                                    Tcl's and Tk's script libraries;
#   Contents/MacOS/lib -> ../Resources/lib
#                                    the program looks for them in lib/ beside
#                                    itself, as the Windows zip has them
# The whole bundle is then signed ad hoc (codesign -s -): the system ties the
# granted permissions to that signature, and an unsigned or broken signature
# would make it ask again after each build.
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

# Script libraries. Tk's demos and the static libraries stay out.
set(resources_lib ${bundle}/Contents/Resources/lib)
file(MAKE_DIRECTORY ${resources_lib})
foreach(library tcl8.6 tk8.6)
  if(NOT EXISTS ${TCLTK_LIBDIR}/${library})
    message(FATAL_ERROR "bundle.cmake: ${TCLTK_LIBDIR}/${library} is missing")
  endif()
  file(COPY ${TCLTK_LIBDIR}/${library} DESTINATION ${resources_lib}
    PATTERN "*.a" EXCLUDE
    PATTERN "demos" EXCLUDE)
endforeach()
# Tcl 8.6 also loads modules such as msgcat from tcl8/.
if(EXISTS ${TCLTK_LIBDIR}/tcl8)
  file(COPY ${TCLTK_LIBDIR}/tcl8 DESTINATION ${resources_lib})
endif()
foreach(needed tcl8.6/init.tcl tk8.6/tk.tcl)
  if(NOT EXISTS ${resources_lib}/${needed})
    message(FATAL_ERROR "bundle.cmake: ${needed} is missing in ${TCLTK_LIBDIR}")
  endif()
endforeach()
file(CREATE_LINK ../Resources/lib ${bundle}/Contents/MacOS/lib SYMBOLIC)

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
