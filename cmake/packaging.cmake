# The Debian package of both programs (cpack -G DEB in the build directory),
# with the copyright file and changelog Debian asks for. It is a native
# package: the version is the programs' own, without a Debian revision.
set(PACKAGE_NAME fermeda-tolvaruna)
set(PACKAGE_MAINTAINER "The Fermeda developers <maintainers@fermeda.example>")
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGE_NAME})

# copyright, in Debian's machine-readable form, around the text of LICENSE:
# the permission and warranty paragraphs, which Debian calls the Expat
# licence, one space in, an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\nCopyright \\(c\\) ([^\n]*)\n\n" "" license_body "${license}")
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n" _ "${license}")
set(copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n+$" "" license_body "${license_body}")
string(REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body "${license_body}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PACKAGE_NAME}

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${license_body}
")

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP} -9n -c ${PROJECT_BINARY_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${package_doc_dir} COMPONENT programs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries: the fonts the dialogs are laid out with, and the
# one that has the symbols the boxes show for control characters.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-freefont-ttf")
# Qt's Wayland plugin is recommended, which apt installs by default: without
# it the programs still run on X11 (XWayland too) or in a terminal, and on a
# Wayland-only session they say which package is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "excerpt picker and word and number drawer")
# CPack puts the summary first and indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two small desktop programs:

fermeda walks the folder it is started in and every folder below it and
shows the path of a file picked by chance and up to 511 bytes from it.

tolvaruna draws a whole number from 1 to a maximum, or a word from the
word files loaded, at each press of its button.")
# Directories in the package as Debian has them, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
