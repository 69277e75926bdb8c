# Gathers the Windows program into a folder and packs it as a zip:
#   tivorn.exe, the Tcl/Tk DLLs (tcl86.dll, tk86.dll, zlib1.dll) beside it,
#   lib/ with Tcl's and Tk's script libraries, licenses/ with their terms.
# Run by the target windows_package:
#   cmake -DPROGRAM=… -DTCLTK_PREFIX=… -DSTAGE=… -DZIP=… [-DSTRIP=…] [-DOBJDUMP=…] [-DREADME=…]
#         -P stage.cmake
cmake_minimum_required(VERSION 3.20)

foreach(required PROGRAM TCLTK_PREFIX STAGE ZIP)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "stage.cmake: ${required} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/lib ${STAGE}/licenses)

file(COPY ${PROGRAM} DESTINATION ${STAGE})
get_filename_component(program_name ${PROGRAM} NAME)
if(STRIP)
  execute_process(COMMAND ${STRIP} --strip-all ${STAGE}/${program_name} COMMAND_ERROR_IS_FATAL ANY)
endif()

file(GLOB dlls ${TCLTK_PREFIX}/bin/*.dll)
if(NOT dlls)
  message(FATAL_ERROR "stage.cmake: no DLLs in ${TCLTK_PREFIX}/bin")
endif()
file(COPY ${dlls} DESTINATION ${STAGE})

# Script libraries: Tcl's (with encodings and time zones), Tk's, the Tcl
# modules Tk asks for (msgcat in lib/tcl8) and the registry and DDE
# packages. Import libraries, build descriptions and Tk's demos stay out.
file(GLOB script_dirs LIST_DIRECTORIES true
  ${TCLTK_PREFIX}/lib/tcl8* ${TCLTK_PREFIX}/lib/tk8* ${TCLTK_PREFIX}/lib/dde* ${TCLTK_PREFIX}/lib/reg*)
foreach(dir ${script_dirs})
  if(IS_DIRECTORY ${dir})
    file(COPY ${dir} DESTINATION ${STAGE}/lib
      PATTERN "*.a" EXCLUDE
      PATTERN "demos" EXCLUDE)
  endif()
endforeach()
foreach(needed tcl8.6/init.tcl tk8.6/tk.tcl)
  if(NOT EXISTS ${STAGE}/lib/${needed})
    message(FATAL_ERROR "stage.cmake: lib/${needed} is missing in ${TCLTK_PREFIX}")
  endif()
endforeach()

file(GLOB licenses ${TCLTK_PREFIX}/share/licenses/*)
if(NOT licenses)
  message(FATAL_ERROR "stage.cmake: no licence terms in ${TCLTK_PREFIX}/share/licenses")
endif()
file(COPY ${licenses} DESTINATION ${STAGE}/licenses)
if(README)
  # Notepad before Windows 10 shows LF-only text as one long line, and
  # before Windows 10 1903 it reads UTF-8 as the ANSI code page ("fÃ¼r")
  # unless the text starts with the UTF-8 byte-order mark, which every
  # Notepad since Windows 2000 recognises.
  file(READ ${README} readme_text)
  string(REPLACE "\r\n" "\n" readme_text "${readme_text}")
  string(REPLACE "\n" "\r\n" readme_text "${readme_text}")
  string(ASCII 239 187 191 utf8_bom)
  get_filename_component(readme_name ${README} NAME)
  file(WRITE ${STAGE}/${readme_name} "${utf8_bom}${readme_text}")
endif()

# A bare Windows has only its own DLLs: every DLL that the exe or a bundled
# DLL imports must be one of those or lie in the folder (no libstdc++-6.dll,
# libgcc_s_seh-1.dll, libwinpthread-1.dll of the compiler).
if(OBJDUMP)
  set(system_dlls advapi32 comctl32 comdlg32 gdi32 imm32 kernel32 msvcrt netapi32 ole32
    oleaut32 shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 dwmapi shcore)
  file(GLOB shipped RELATIVE ${STAGE} ${STAGE}/*.dll)
  string(TOLOWER "${shipped}" shipped)
  file(GLOB binaries ${STAGE}/*.exe ${STAGE}/*.dll)
  foreach(binary ${binaries})
    execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
    foreach(import ${imports})
      string(REGEX REPLACE "^DLL Name: " "" dll "${import}")
      string(STRIP "${dll}" dll)
      string(TOLOWER "${dll}" dll)
      string(REGEX REPLACE "\\.dll$" "" base "${dll}")
      if(NOT base IN_LIST system_dlls AND NOT dll IN_LIST shipped AND NOT base MATCHES "^api-ms-win-")
        get_filename_component(binary_name ${binary} NAME)
        message(FATAL_ERROR "stage.cmake: ${binary_name} needs ${dll}, which neither Windows nor the zip has")
      endif()
    endforeach()
  endforeach()
endif()

file(GLOB entries RELATIVE ${STAGE} ${STAGE}/*)
get_filename_component(zip_dir ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_dir})
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip -- ${entries}
  WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Windows zip: ${ZIP}")
