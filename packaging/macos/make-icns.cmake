# Makes the Mac's icon file from the program's SVG icon:
#   cmake -DSVG=tivorn.svg -DICNS=Tivorn.icns -DWORK=<scratch folder> -P make-icns.cmake
# The pictures come from rsvg-convert (librsvg); the Mac packs them with
# iconutil, other systems with png2icns (icnsutils), so that the icon file
# can be made and checked off the Mac too. Both files hold the sizes 16 to
# 1024 pixels that Finder and the Dock pick from.
cmake_minimum_required(VERSION 3.20)

foreach(required SVG ICNS WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "make-icns.cmake: ${required} is not set")
  endif()
endforeach()

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "make-icns.cmake: rsvg-convert is missing (Mac: brew install librsvg; Debian: librsvg2-bin)")
endif()
find_program(ICONUTIL iconutil)
find_program(PNG2ICNS png2icns)
if(NOT ICONUTIL AND NOT PNG2ICNS)
  message(FATAL_ERROR "make-icns.cmake: neither iconutil (Mac) nor png2icns (icnsutils) is there")
endif()

function(render size file)
  execute_process(
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png ${SVG} --output ${file}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(REMOVE_RECURSE ${WORK})
if(ICONUTIL)
  # iconutil reads a folder named *.iconset with its fixed file names: each
  # size at 1x and at 2x (the 2x of 512 is the 1024 picture).
  set(iconset ${WORK}/Tivorn.iconset)
  file(MAKE_DIRECTORY ${iconset})
  foreach(size 16 32 128 256 512)
    math(EXPR double "${size} * 2")
    render(${size} ${iconset}/icon_${size}x${size}.png)
    render(${double} ${iconset}/icon_${size}x${size}@2x.png)
  endforeach()
  execute_process(COMMAND ${ICONUTIL} --convert icns --output ${ICNS} ${iconset}
    COMMAND_ERROR_IS_FATAL ANY)
else()
  file(MAKE_DIRECTORY ${WORK})
  set(pictures "")
  foreach(size 16 32 48 128 256 512 1024)
    render(${size} ${WORK}/icon_${size}.png)
    list(APPEND pictures ${WORK}/icon_${size}.png)
  endforeach()
  execute_process(COMMAND ${PNG2ICNS} ${ICNS} ${pictures}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT EXISTS ${ICNS})
  message(FATAL_ERROR "make-icns.cmake: ${ICNS} was not made")
endif()
