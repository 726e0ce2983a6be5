# `make package` (cpack -G DEB): a Debian package of everything this build installs, under /usr.
# Whatever target a folder installs with install(TARGETS ...) is packaged with it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The Corvane developers <packages@corvane.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "adjust the picture controls of USB webcams")
# The synopsis is the summary above; this is the extended description below it. CPack puts the
# one leading space of a continuation line in front of every line itself: a line written here
# with a space of its own would reach dpkg with two, which shows it as verbatim text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Corvane adjusts exposure, gain, brightness, contrast, saturation, sharpness,
white balance, power-line frequency, backlight compensation, zoom, pan, tilt
and focus of USB Video Class webcams, shows their live picture and keeps
named profiles of their settings.

It gives each camera its own profile whenever the camera is plugged in, at
login and after the system wakes, and can keep doing so in the background
with only an icon in the desktop's tray. It runs on Wayland and X11.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvane.app")
# The libraries the programs link, found by dpkg-shlibdeps; besides them the runtime pieces Qt
# loads as plugins: the SQLite driver of the object store, the GStreamer elements of the real
# cameras' preview, and the Wayland platform plugin, without which Qt falls back to XWayland on
# a Wayland session (or fails where there is none).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, qt6-wayland")
# Qt's own texts (message box buttons, the command line's help) in the user's language; the
# GStreamer element that takes a camera's picture through PipeWire, so the preview runs beside a
# video call on desktops where PipeWire serves the cameras (without it the preview uses the
# camera's node, as where there is no PipeWire).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme, qt6-translations-l10n, gstreamer1.0-pipewire")
set(CPACK_STRIP_FILES ON)
# Debian wants directories 0755 whatever the build machine's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The command users type, beside the bundle that must stay whole for the login launcher.
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/corvane\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../lib/corvane/Corvane.app/Corvane \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link}\")
")

# Debian's documentation of the package: its copyright and its changelog, compressed as
# dpkg expects (no time stamp in the gzip header, so builds are reproducible).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/corvane)
# A native package (its version has no Debian revision): the changelog is changelog.gz.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -n -9 -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(corvane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/corvane)

# The manual pages of the two commands, with the version filled in and compressed as Debian
# wants them (gzip -n: no time stamp, so builds are reproducible).
foreach(page IN ITEMS corvane corvanectl)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/packaging/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/man/${page}.1.gz
    COMMAND gzip -n -9 -c ${CMAKE_BINARY_DIR}/packaging/man/${page}.1 > ${CMAKE_BINARY_DIR}/packaging/man/${page}.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/man/${page}.1)
  list(APPEND CORVANE_MANUAL_PAGES ${CMAKE_BINARY_DIR}/packaging/man/${page}.1.gz)
endforeach()
add_custom_target(corvane_manual_pages ALL DEPENDS ${CORVANE_MANUAL_PAGES})
install(FILES ${CORVANE_MANUAL_PAGES} DESTINATION share/man/man1)

include(CPack)
