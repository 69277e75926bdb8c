# Which source files make up the program's library on each system. Sources
# are picked up by folder, so a new module needs no edit here; files of one
# system carry its prefix (x11_, win32_, quartz_, ...) in whichever folder
# they stand, and only that system's build takes them.
#
#   tivorn_core_sources(<variable> <system>)   system: linux, windows or macos
#
# The result leaves out src/main.cpp (the program's entry).

# Prefix → the systems that build files with it. posix_ files serve Linux and
# macOS alike. A new prefix needs a line here, else every system takes it.
set(TIVORN_PREFIX_SYSTEMS
  "x11:linux"
  "linux:linux"
  "wlr:linux"
  "uinput:linux"
  "posix:linux,macos"
  "win32:windows"
  "macos:macos"
  "quartz:macos")

function(tivorn_core_sources out system)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${TIVORN_ROOT}/src/*.cpp)
  list(REMOVE_ITEM sources ${TIVORN_ROOT}/src/main.cpp)
  foreach(entry ${TIVORN_PREFIX_SYSTEMS})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 prefix)
    list(GET parts 1 systems)
    string(REPLACE "," ";" systems "${systems}")
    if(NOT system IN_LIST systems)
      list(FILTER sources EXCLUDE REGEX "/src/(.*/)?${prefix}_[^/]*$")
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
