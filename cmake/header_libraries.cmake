# Header-only libraries, each as an INTERFACE target tivorn::<name> that
# carries nothing but its include folder (and the definitions it needs):
#
#   tivorn_header_library(<name> <header> <debian-package>)
#
# A native build finds the headers where the system's package manager put
# them (Debian, Homebrew through CMAKE_PREFIX_PATH, MSYS2). Cross-compiling,
# they come from the build machine's Debian package; only the library's own
# folder is shown to the cross compiler, never the rest of /usr/include with
# the build machine's system headers.
function(tivorn_header_library name header package)
  if(TARGET tivorn_${name})
    return()
  endif()
  string(REGEX REPLACE "/.*" "" folder "${header}")
  string(TOUPPER "${name}" upper)
  add_library(tivorn_${name} INTERFACE)
  add_library(tivorn::${name} ALIAS tivorn_${name})
  if(CMAKE_CROSSCOMPILING)
    find_path(TIVORN_HOST_${upper} ${header}
      PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT TIVORN_HOST_${upper})
      message(FATAL_ERROR "${header} not found on the build machine (apt-get install ${package})")
    endif()
    set(only ${CMAKE_BINARY_DIR}/${name}-include)
    file(MAKE_DIRECTORY ${only})
    file(CREATE_LINK ${TIVORN_HOST_${upper}}/${folder} ${only}/${folder} SYMBOLIC)
    target_include_directories(tivorn_${name} SYSTEM INTERFACE ${only})
  else()
    find_path(TIVORN_${upper}_INCLUDE_DIR ${header})
    if(NOT TIVORN_${upper}_INCLUDE_DIR)
      message(FATAL_ERROR "${header} not found (Debian: apt-get install ${package})")
    endif()
    target_include_directories(tivorn_${name} SYSTEM INTERFACE ${TIVORN_${upper}_INCLUDE_DIR})
  endif()
endfunction()

# Decimal text of doubles (src/number_text.cpp): fast_float reads, {fmt}
# writes, compiled into our own files rather than linked, so that no build
# needs a compiled {fmt} for its system.
tivorn_header_library(fast_float fast_float/fast_float.h libfast-float-dev)
tivorn_header_library(fmt fmt/format.h libfmt-dev)
target_compile_definitions(tivorn_fmt INTERFACE FMT_HEADER_ONLY)
