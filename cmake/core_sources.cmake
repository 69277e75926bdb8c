# Which source files make up the program's library on each system. Sources
# are picked up from every folder under src/, so a new file or module needs
# no edit here.
#
# Where a concern has code for several systems, that code sits in one
# subfolder per system or back end, named for what it is written against:
# <concern>/<system>/, e.g. platform/win32/, session/posix/, input/x11/,
# input/wlroots/. The shared interface and the code every system shares stay
# at the top of the concern's folder. A file keeps its system's prefix inside
# such a folder (input/x11/x11_facility.cpp), so that each file name is
# unique in src/: a name in a comment, a compiler message or a debugger finds
# one file, and no include path can mean two.
#
#   tivorn_core_sources(<variable> <system>)   system: linux, windows or macos
#
# The result leaves out src/main.cpp (the program's entry).

# Folder name → the systems that build what lies under it; a folder named
# nowhere here (input/null/, gui/, tk/, ...) is built on every system. A new
# system folder needs a line here, else every system takes it.
set(TIVORN_FOLDER_SYSTEMS
  "x11:linux"
  "linux:linux"
  "wlroots:linux"
  "uinput:linux"
  "posix:linux,macos"
  "win32:windows"
  "macos:macos"
  "quartz:macos")

function(tivorn_core_sources out system)
  # Relative to src/, so that only the folders inside it are matched, never
  # those of wherever the source tree stands.
  file(GLOB_RECURSE sources RELATIVE ${TIVORN_ROOT}/src CONFIGURE_DEPENDS ${TIVORN_ROOT}/src/*.cpp)
  list(REMOVE_ITEM sources main.cpp)
  foreach(entry ${TIVORN_FOLDER_SYSTEMS})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 systems)
    string(REPLACE "," ";" systems "${systems}")
    if(NOT system IN_LIST systems)
      list(FILTER sources EXCLUDE REGEX "(^|/)${folder}/")
    endif()
  endforeach()
  list(TRANSFORM sources PREPEND ${TIVORN_ROOT}/src/)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
