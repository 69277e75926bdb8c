# Dependencies of the Windows build. Included by the top-level CMakeLists.txt
# when the target is Windows, natively (MSYS2's mingw-w64) or cross-compiled
# with cmake/mingw-w64-x86_64.cmake.
#
# Defines:
#   tivorn::tcltk           Tcl and Tk 8.6 (headers and import libraries)
#   tivorn::rapidjson       RapidJSON's headers and nothing else
#                           (tivorn::fmt and tivorn::fast_float likewise come
#                           from cmake/header_libraries.cmake)
#   tivorn::static_runtime  the C++ runtime and winpthread linked in, so that
#                           the programs need no DLL of the compiler
#   TIVORN_TCLTK_PREFIX     where Tcl/Tk live (bin/, lib/, include/)
#   TIVORN_TCLTK_DLLS       the DLLs a program of ours needs beside it

# Tcl/Tk: packaging/windows/build-deps.sh prints the prefix of its cross-build;
# on Windows itself MSYS2's prefix (/mingw64) holds the same layout.
set(TIVORN_TCLTK_PREFIX "" CACHE PATH
  "Tcl/Tk 8.6 for Windows: a folder with bin/, lib/ and include/ (make windows fills it in)")
if(NOT TIVORN_TCLTK_PREFIX AND NOT CMAKE_CROSSCOMPILING)
  get_filename_component(_tivorn_compiler_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
  get_filename_component(_tivorn_guess ${_tivorn_compiler_bin} DIRECTORY)
  set(TIVORN_TCLTK_PREFIX ${_tivorn_guess} CACHE PATH "" FORCE)
endif()
if(NOT EXISTS "${TIVORN_TCLTK_PREFIX}/include/tk.h")
  message(FATAL_ERROR
    "Tcl/Tk for Windows not found: set TIVORN_TCLTK_PREFIX to the folder that "
    "packaging/windows/build-deps.sh prints (or run make windows).")
endif()

# The prefix lies outside the toolchain's root, so the search must not be
# re-rooted there.
find_library(TIVORN_TCL_LIBRARY NAMES tcl86t tcl86
  PATHS ${TIVORN_TCLTK_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(TIVORN_TK_LIBRARY NAMES tk86t tk86
  PATHS ${TIVORN_TCLTK_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TIVORN_TCL_LIBRARY OR NOT TIVORN_TK_LIBRARY)
  message(FATAL_ERROR "No Tcl/Tk import libraries in ${TIVORN_TCLTK_PREFIX}/lib")
endif()
file(GLOB TIVORN_TCLTK_DLLS
  ${TIVORN_TCLTK_PREFIX}/bin/tcl86*.dll
  ${TIVORN_TCLTK_PREFIX}/bin/tk86*.dll
  ${TIVORN_TCLTK_PREFIX}/bin/zlib1.dll)

add_library(tivorn_tcltk INTERFACE)
add_library(tivorn::tcltk ALIAS tivorn_tcltk)
target_include_directories(tivorn_tcltk SYSTEM INTERFACE ${TIVORN_TCLTK_PREFIX}/include)
target_link_libraries(tivorn_tcltk INTERFACE ${TIVORN_TK_LIBRARY} ${TIVORN_TCL_LIBRARY})

# RapidJSON is header-only: from the build machine when cross-compiling, as
# fmt and fast_float (cmake/header_libraries.cmake).
tivorn_header_library(rapidjson rapidjson/document.h rapidjson-dev)

# A zip unpacked on a bare Windows must not ask for libstdc++-6.dll,
# libgcc_s_seh-1.dll or libwinpthread-1.dll. -static takes the static archive
# of every library given by name; Tcl/Tk are given as import libraries by
# path and stay DLLs.
add_library(tivorn_static_runtime INTERFACE)
add_library(tivorn::static_runtime ALIAS tivorn_static_runtime)
target_link_options(tivorn_static_runtime INTERFACE -static -static-libgcc -static-libstdc++)

# GoogleTest from Debian's sources (/usr/src/googletest), built for Windows
# inside this build.
function(tivorn_add_googletest)
  set(TIVORN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(TARGET gtest)
    return()
  endif()
  if(NOT EXISTS ${TIVORN_GOOGLETEST_SOURCE}/CMakeLists.txt)
    find_package(GTest REQUIRED)  # MSYS2 ships it built
    return()
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TIVORN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)  # older GoogleTest releases name no alias
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endfunction()
