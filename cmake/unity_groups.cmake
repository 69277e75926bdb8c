# With TIVORN_UNITY_BUILD (the sanitizer and fuzz builds) the program's
# library is compiled in batches (a CMake unity build) that follow the
# folders, up to eight files each: one system's files, with their headers'
# macros (Xlib defines Bool and None), never share a batch with another
# folder's. Tests and tools stay one file at a time: their files often hold
# helpers of the same name.
#
#   tivorn_unity_by_folder(<target>)

option(TIVORN_UNITY_BUILD "Compile the program's library in batches (faster from scratch)" OFF)

function(tivorn_unity_by_folder target)
  if(NOT TIVORN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    file(RELATIVE_PATH folder ${TIVORN_ROOT} ${folder})
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / 8")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${key}_${batch}")
  endforeach()
endfunction()
