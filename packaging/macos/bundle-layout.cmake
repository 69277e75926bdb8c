# Where Tcl's and Tk's script libraries go in Tivorn.app, so that Tcl finds
# them from the program's own path (included by bundle.cmake, and by a test
# that runs it on a made-up tree).
#
# Tcl looks for init.tcl (tclInit) in lib/tcl8.6 of the folder above the
# program's folder: [file dirname [file dirname [info nameofexecutable]]],
# which for Contents/MacOS/Tivorn is Contents. Tk's tk.tcl is looked for
# (tcl_findLibrary) in tk8.6 next to Tcl's library (the auto_path holds its
# parent) and in that same lib folder. Modules such as msgcat come from
# tcl8/ beside tcl8.6. The compiled-in prefix of the builder's cache comes
# first but does not exist on the user's Mac.
#
# The files themselves stand in Contents/Resources/lib, where a signed
# bundle keeps its data, and Contents/lib links there.
#
#   tivorn_bundle_script_libraries(<bundle> <Tcl/Tk lib folder>)

function(tivorn_bundle_script_libraries bundle tcltk_libdir)
  set(resources_lib ${bundle}/Contents/Resources/lib)
  file(MAKE_DIRECTORY ${resources_lib})
  # Tk's demos and any static libraries stay out.
  foreach(library tcl8.6 tk8.6)
    if(NOT EXISTS ${tcltk_libdir}/${library})
      message(FATAL_ERROR "bundle: ${tcltk_libdir}/${library} is missing")
    endif()
    file(COPY ${tcltk_libdir}/${library} DESTINATION ${resources_lib}
      PATTERN "*.a" EXCLUDE
      PATTERN "demos" EXCLUDE)
  endforeach()
  if(EXISTS ${tcltk_libdir}/tcl8)
    file(COPY ${tcltk_libdir}/tcl8 DESTINATION ${resources_lib})
  endif()
  foreach(needed tcl8.6/init.tcl tk8.6/tk.tcl)
    if(NOT EXISTS ${resources_lib}/${needed})
      message(FATAL_ERROR "bundle: ${needed} is missing in ${tcltk_libdir}")
    endif()
  endforeach()
  file(REMOVE ${bundle}/Contents/lib)
  file(CREATE_LINK Resources/lib ${bundle}/Contents/lib SYMBOLIC)
endfunction()
