# In a unity build (CMAKE_UNITY_BUILD, the sanitizer and fuzz builds) the
# files of a target are compiled in batches. For the libraries the batches
# follow the folders, up to eight files each: one system's files, with their
# headers' macros (Xlib defines Bool and None), never share a batch with
# another folder's.
#
#   tivorn_unity_by_folder(<target>)

function(tivorn_unity_by_folder target)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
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
