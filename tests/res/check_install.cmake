# Installs the desktop files into an empty prefix and checks that each
# program's desktop entry, metainfo and icons (a PNG of each size and an SVG)
# land where desktops look for them, with the PNGs at their real pixel sizes
# and the metainfo naming the project's version as its release. The
# programs' binaries are another component and are not looked at here.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component desktop
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

# Fails the test unless the file exists and the lines of it that match
# line_regex, taken together, match expected.
function(expect_line path line_regex expected what)
  if(NOT EXISTS "${path}")
    message(SEND_ERROR "missing ${path}")
    return()
  endif()
  file(STRINGS "${path}" line REGEX "${line_regex}")
  if(NOT line MATCHES "${expected}")
    message(SEND_ERROR "${path}: '${line}' ${what}")
  endif()
endfunction()

set(share "${PREFIX}/${DATADIR}")
foreach(id IN LISTS DESKTOP_IDS)
  expect_line("${share}/applications/${id}.desktop" "^Icon=" "^Icon=${id}$" "does not name the icon ${id}")
  # The desktop shows a busy cursor from the click until the window appears.
  expect_line("${share}/applications/${id}.desktop" "^StartupNotify=" "^StartupNotify=true$"
    "does not ask for startup notification")
  expect_line("${share}/metainfo/${id}.metainfo.xml" "<release " "version=\"${VERSION}\""
    "is not a release of version ${VERSION}")
  expect_line("${share}/icons/hicolor/scalable/apps/${id}.svg" "<svg " "xmlns=\"http://www.w3.org/2000/svg\""
    "is no SVG root element")

  foreach(size IN LISTS ICON_SIZES)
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
