# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package vidmora_<version>_<arch>.deb that scripts/package makes with CPack: what
# the install rules lay out under /usr, the programs stripped, the dependencies given by
# dpkg-shlibdeps from the programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vidmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen recorder for X11 and Wayland desktops")
# The long description below the summary; CPack indents its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vidmora Screen records the screen into AVI, Matroska, MP4 or WebM files: a
monitor, a fixed area, an area that follows the mouse, a window or a rectangle
drawn by hand, with the mouse cursor, a time stamp, image effects and sound from a
microphone or from what plays. It has a window with a tray menu (vidmora) and a
command-line tool (vidmora-rec).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vidmora Screen developers <vidmora@users.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's Wayland plugin for the window on a
# Wayland desktop, the screen cast portal, and a sound server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-desktop-portal, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package takes what the build has made; scripts/package builds the programs and their
# manual pages first, so that the package does not wait for the tests to build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
