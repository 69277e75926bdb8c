# Installation on a Linux desktop and the Debian package built from it
# (make package). Included from the top-level CMakeLists.txt on Linux only.

include(GNUInstallDirs)

set(TIVORN_LINUX_DIR ${TIVORN_ROOT}/packaging/linux)
set(TIVORN_ICON_DIR ${TIVORN_ROOT}/packaging/icons)

# The project has no public host yet: these defaults lie in the reserved
# ".example" domain and say so. Set them once the real address exists; the
# AppStream id should not change after the first release.
set(TIVORN_HOMEPAGE "https://tivorn.example" CACHE STRING "Homepage named in the package and metainfo")
set(TIVORN_APP_ID "example.tivorn.tivorn" CACHE STRING "AppStream component id (reverse DNS of the homepage)")
set(TIVORN_SCREENSHOT_URL "${TIVORN_HOMEPAGE}/screenshots/tab-1-klicken.png"
    CACHE STRING "Where software centres fetch the screenshot (make screenshots draws build/screenshots/linux/tab-1-klicken.png)")
set(TIVORN_MAINTAINER "Tivorn-Team <tivorn@tivorn.example>" CACHE STRING "Maintainer of the Debian package")

install(TARGETS tivorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${TIVORN_LINUX_DIR}/tivorn.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${TIVORN_LINUX_DIR}/tivorn.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/${TIVORN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${TIVORN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${TIVORN_ICON_DIR}/tivorn.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${TIVORN_ICON_DIR}/hicolor/${size}x${size}/apps/tivorn.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Access to /dev/uinput for clicks and keys on Wayland: a udev rule for the
# session's user and the module loaded at boot. Below /usr/lib, which Debian's
# merged /usr makes the same folder as /lib.
install(FILES ${TIVORN_LINUX_DIR}/70-tivorn-uinput.rules DESTINATION lib/udev/rules.d)
install(FILES ${TIVORN_LINUX_DIR}/tivorn-uinput.conf DESTINATION lib/modules-load.d)

# Debian ships manual pages compressed with gzip -9n (no name, no time stamp,
# so the package builds byte for byte the same again).
# The page names the version of project().
configure_file(${TIVORN_LINUX_DIR}/tivorn.1.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/tivorn.1 @ONLY)
set(TIVORN_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/packaging/tivorn.1.gz)
add_custom_command(
  OUTPUT ${TIVORN_MAN_PAGE}
  COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_BINARY_DIR}/packaging/tivorn.1
          ${TIVORN_MAN_PAGE}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/tivorn.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(tivorn_man_page ALL DEPENDS ${TIVORN_MAN_PAGE})
install(FILES ${TIVORN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: tivorn_<version>+<release>_<arch>.deb in the build
# folder. It depends on the library versions of the release it was built on
# (libicu72 on Debian 12, libicu76 on Debian 13), so the release is part of
# its version ("<version>+deb12") and of its file name; a package built on the
# newer release also sorts as the newer one.
set(TIVORN_DEB_RELEASE "" CACHE STRING "Release tag of the Debian package (empty: from /etc/os-release)")
if(NOT TIVORN_DEB_RELEASE AND EXISTS /etc/os-release)
  execute_process(
    COMMAND sh -c ". /etc/os-release && echo \"\${ID}\${VERSION_ID:-\${VERSION_CODENAME:-}}\""
    OUTPUT_VARIABLE TIVORN_DEB_RELEASE OUTPUT_STRIP_TRAILING_WHITESPACE)
  # debian12 -> deb12, ubuntu24.04 -> ubuntu2404
  string(REGEX REPLACE "^debian" "deb" TIVORN_DEB_RELEASE "${TIVORN_DEB_RELEASE}")
  string(REGEX REPLACE "[^A-Za-z0-9]" "" TIVORN_DEB_RELEASE "${TIVORN_DEB_RELEASE}")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tivorn)
set(CPACK_PACKAGE_VENDOR "Tivorn-Team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(TIVORN_DEB_RELEASE)
  set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}+${TIVORN_DEB_RELEASE}")
else()
  set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()
set(CPACK_PACKAGE_CONTACT ${TIVORN_MAINTAINER})

# The copyright file in Debian's machine-readable format, and a changelog in
# Debian's format, compressed like the manual page. Its entry is dated by
# the last commit (or SOURCE_DATE_EPOCH), so that the package builds the
# same again; it names the release the package is built for.
install(FILES ${TIVORN_LINUX_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(TIVORN_DEB_VERSION ${CPACK_DEBIAN_PACKAGE_VERSION})
set(TIVORN_DEB_DISTRIBUTION unstable)
if(EXISTS /etc/os-release)
  execute_process(COMMAND sh -c ". /etc/os-release && echo \"\${VERSION_CODENAME:-}\""
                  OUTPUT_VARIABLE codename OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(codename)
    set(TIVORN_DEB_DISTRIBUTION ${codename})
  endif()
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${TIVORN_ROOT} log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit_time)
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  endif()
endif()
string(TIMESTAMP TIVORN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${TIVORN_LINUX_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
set(TIVORN_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${TIVORN_CHANGELOG}
  COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
          ${TIVORN_CHANGELOG}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(tivorn_changelog ALL DEPENDS ${TIVORN_CHANGELOG})
install(FILES ${TIVORN_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Auto-Klicker mit globalen Hotkeys und Makros")
# Lines as dpkg shows them; CPack indents each for the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tivorn wiederholt einen Mausklick oder Tastendruck in einem gewählten Takt:"
  "an der Mausposition, an einem festen Punkt oder reihum an mehreren Punkten."
  "Es nimmt Klicks, Ziehen und Scrollen als Makro auf und spielt sie ab und"
  "wird über fünf globale Hotkeys gesteuert. Ein Tk-Fenster mit deutscher"
  "Oberfläche; Klicks und Hotkeys wirken auf X11-Programme.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(TIVORN_DPKG dpkg)
if(TIVORN_DPKG)
  execute_process(COMMAND ${TIVORN_DPKG} --print-architecture
                  OUTPUT_VARIABLE TIVORN_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TIVORN_DEB_ARCH})
  # Where CPack leaves the package in this build folder (make package: the
  # folder build-package); the package test reads it here.
  set(TIVORN_DEB_FILE ${CMAKE_BINARY_DIR}/tivorn_${CPACK_DEBIAN_PACKAGE_VERSION}_${TIVORN_DEB_ARCH}.deb)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TIVORN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TIVORN_HOMEPAGE})
# Dependencies come from the libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The icon and desktop caches are refreshed by the triggers of
# hicolor-icon-theme and desktop-file-utils; no maintainer scripts needed.
include(CPack)
