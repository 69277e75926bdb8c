# In a unity build (CMAKE_UNITY_BUILD, the sanitizer and fuzz builds) the
# files of a target are compiled in batches. For the libraries batches follow
# the folders: one system's files, with their headers' macros (Xlib defines
# Bool and None), never share a batch with another folder's.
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
    set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${folder}")
  endforeach()
endfunction()
