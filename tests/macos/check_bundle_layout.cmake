# The bundle's script-library layout (packaging/macos/bundle-layout.cmake)
# on a made-up Tcl/Tk lib folder and bundle, checked against the places
# where Tcl and Tk look for their libraries relative to the program:
#   cmake -DROOT=<source tree> -DWORK=<scratch folder> -P check_bundle_layout.cmake
cmake_minimum_required(VERSION 3.20)
include(${ROOT}/packaging/macos/bundle-layout.cmake)

file(REMOVE_RECURSE ${WORK})
# Run again with BROKEN: a lib folder without Tk's scripts, which must stop
# the bundling.
if(DEFINED BROKEN)
  file(WRITE ${WORK}/prefix/lib/tcl8.6/init.tcl "")
  tivorn_bundle_script_libraries(${WORK}/Tivorn.app ${WORK}/prefix/lib)
  return()
endif()

set(libdir ${WORK}/prefix/lib)
foreach(file tcl8.6/init.tcl tcl8.6/encoding/utf-8.enc tk8.6/tk.tcl tk8.6/ttk/ttk.tcl
             tk8.6/demos/widget tcl8/8.5/msgcat-1.7.1.tm tcl8.6/tclConfig.a)
  file(WRITE ${libdir}/${file} "")
endforeach()
file(WRITE ${libdir}/libtcl8.6.dylib "")
set(bundle ${WORK}/Tivorn.app)
set(program ${bundle}/Contents/MacOS/Tivorn)
file(WRITE ${program} "")

set(failures "")
# expect(<what> <condition...>): notes <what> unless the condition holds.
macro(expect what)
  if(NOT (${ARGN}))
    list(APPEND failures "${what}")
  endif()
endmacro()

# Twice: a second run over a staged bundle must give the same result.
foreach(run 1 2)
  tivorn_bundle_script_libraries(${bundle} ${libdir})
endforeach()

# tclInit and tcl_findLibrary: [file dirname [file dirname [info nameofexecutable]]]/lib/...
get_filename_component(program_dir ${program} DIRECTORY)
get_filename_component(parent_dir ${program_dir} DIRECTORY)
expect("init.tcl where tclInit looks" EXISTS ${parent_dir}/lib/tcl8.6/init.tcl)
expect("Tcl's encodings" EXISTS ${parent_dir}/lib/tcl8.6/encoding/utf-8.enc)
# Tk: tk8.6 beside Tcl's library (the auto_path holds its parent).
expect("tk.tcl beside Tcl's library" EXISTS ${parent_dir}/lib/tcl8.6/../tk8.6/tk.tcl)
expect("Tk's ttk scripts" EXISTS ${parent_dir}/lib/tk8.6/ttk/ttk.tcl)
expect("Tcl's modules" EXISTS ${parent_dir}/lib/tcl8/8.5/msgcat-1.7.1.tm)
expect("Contents/lib is a link" IS_SYMLINK ${bundle}/Contents/lib)
expect("the files in Contents/Resources" IS_DIRECTORY ${bundle}/Contents/Resources/lib/tcl8.6)
file(READ_SYMLINK ${bundle}/Contents/lib target)
expect("the link is relative (got ${target})" "${target}" STREQUAL "Resources/lib")
expect("Tk's demos left out" NOT EXISTS ${bundle}/Contents/Resources/lib/tk8.6/demos)
expect("static libraries left out" NOT EXISTS ${bundle}/Contents/Resources/lib/tcl8.6/tclConfig.a)
expect("no dylib among the scripts" NOT EXISTS ${bundle}/Contents/Resources/lib/libtcl8.6.dylib)

# A lib folder without Tk's scripts is refused.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DWORK=${WORK}/broken -DROOT=${ROOT} -DBROKEN=1
          -P ${CMAKE_CURRENT_LIST_FILE}
  RESULT_VARIABLE broken_result ERROR_VARIABLE broken_error)
expect("a lib folder without tk8.6 is refused" NOT broken_result EQUAL 0)
# CMake wraps long messages: compare with the white space folded.
string(REGEX REPLACE "[ \n]+" " " broken_error "${broken_error}")
if(NOT broken_error MATCHES "tk8\\.6 is missing")
  list(APPEND failures "the refusal names tk8.6")
endif()

if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "bundle layout:\n  ${failures}")
endif()
message(STATUS "bundle layout: as Tcl and Tk look for it")
