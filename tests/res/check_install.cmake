# Installs the desktop files into an empty prefix and checks that each
# program's desktop entry, metainfo and icons land where desktops look for
# them, with the icons at their real pixel sizes and the metainfo naming the
# project's version as its release. The programs' binaries are
# another component and are not looked at here.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component desktop
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(share "${PREFIX}/${DATADIR}")
foreach(id IN LISTS DESKTOP_IDS)
  set(entry "${share}/applications/${id}.desktop")
  if(NOT EXISTS "${entry}")
    message(SEND_ERROR "missing ${entry}")
  else()
    file(STRINGS "${entry}" icon_line REGEX "^Icon=")
    if(NOT icon_line STREQUAL "Icon=${id}")
      message(SEND_ERROR "${entry}: '${icon_line}' does not name the icon ${id}")
    endif()
  endif()
  set(metainfo "${share}/metainfo/${id}.metainfo.xml")
  if(NOT EXISTS "${metainfo}")
    message(SEND_ERROR "missing ${metainfo}")
  else()
    file(STRINGS "${metainfo}" release REGEX "<release ")
    if(NOT release MATCHES "version=\"${VERSION}\"")
      message(SEND_ERROR "${metainfo}: release '${release}' is not version ${VERSION}")
    endif()
  endif()

  foreach(size 16 32)
    set(png "${share}/icons/hicolor/${size}x${size}/apps/${id}.png")
    if(NOT EXISTS "${png}")
      message(SEND_ERROR "missing ${png}")
      continue()
    endif()
    # A PNG opens with its 8-byte signature and the IHDR chunk, whose data
    # starts with the width and height as 4-byte big-endian numbers.
    file(READ "${png}" head LIMIT 24 HEX)
    string(SUBSTRING "${head}" 0 16 signature)
    string(SUBSTRING "${head}" 32 8 width)
    string(SUBSTRING "${head}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
      message(SEND_ERROR "${png}: ${width}x${height} (signature ${signature}), expected a ${size}x${size} PNG")
    endif()
  endforeach()
endforeach()
