# `cpack -G DEB` in a build folder makes a Debian package of what `cmake --install` installs:
# binaries stripped, manual pages and changelog compressed, the copyright in
# /usr/share/doc/mpegheader. tests/install/package-test.sh checks it with lintian.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME mpegheader)
set(CPACK_PACKAGE_VENDOR "mpegheader developers")
set(CPACK_PACKAGE_CONTACT "mpegheader developers <mpegheader@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description, in lines of at most 76 characters; CPack marks the empty line as a
# paragraph break.
if(MPEGHEADER_GUI)
    set(CPACK_PACKAGE_DESCRIPTION [=[
mpegheader decodes the four bytes at the start of a file as an MPEG audio
frame header (MPEG 1 and 2, Layers 1, 2 and 3) and shows its thirteen
fields: sync word, version, layer, CRC protection, bitrate, sampling rate,
padding, private bit, channel mode, joint-stereo bands, copyright, original
and emphasis. It also cuts the file into blocks of 417 bytes and draws the
longest run of filler bytes (0x00 or 0xFF) at the end of the blocks of each
group as a red bar.

mpegheader-cli reports the header and the filler-byte runs of any number of
files without a window, as text or JSON, and on request the stream details:
first frame, frame count, duration, bitrates, sync losses, ID3 and APE tags,
Xing, Info and VBRI frames, the LAME encoder tag and the CRCs of Layer III
frames.]=])
    # Loaded at run time, so dpkg-shlibdeps cannot see it: the SVG plug-in draws the window's icon.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
    # The font the form is laid out for, and German texts in Qt's own dialogs.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-translations-l10n")
else()
    set(CPACK_PACKAGE_DESCRIPTION [=[
mpegheader-cli decodes the four bytes at the start of a file as an MPEG
audio frame header (MPEG 1 and 2, Layers 1, 2 and 3) and measures the runs
of filler bytes (0x00 or 0xFF) at the end of its blocks of 417 bytes, for
any number of files, as text or JSON. On request it adds the stream
details: first frame, frame count, duration, bitrates, sync losses, ID3 and
APE tags, Xing, Info and VBRI frames, the LAME encoder tag and the CRCs of
Layer III frames.]=])
endif()
# The licence, MIT, in full in LICENSE: generators with a licence page or field take it from here;
# the Debian package has it in its copyright file (data/copyright), as Debian's policy asks.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_FREEBSD_PACKAGE_LICENSE MIT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A stripped install also drops the compiler's version notes (.comment, .note), as Debian's own
# packaging does; CMake's strip leaves them.
set(stripped_programs mpegheader-cli)
if(MPEGHEADER_GUI)
    list(APPEND stripped_programs mpegheader)
endif()
foreach(program ${stripped_programs})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# dpkg-shlibdeps adds the libraries the binaries link: Qt's only when the window is built.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
