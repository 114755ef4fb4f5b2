# `cpack -G DEB` in a build folder makes a Debian package of what `cmake --install` installs.
set(CPACK_PACKAGE_NAME mpegheader)
set(CPACK_PACKAGE_VENDOR "mpegheader developers")
set(CPACK_PACKAGE_CONTACT "mpegheader developers <mpegheader@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Decodes the four bytes at the start of a file as an MPEG audio frame header
and shows its thirteen fields, and scans the whole file in 417-byte blocks for
runs of filler bytes, drawing one red bar per group of blocks. A window
(mpegheader) and a command (mpegheader-cli) for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time as plug-ins and data, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-translations-l10n")
include(CPack)
