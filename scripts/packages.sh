# The Debian packages the build needs, shared by run.sh and test.sh.
BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev libqt6svg6 qt6-translations-l10n fonts-liberation2 libcli11-dev nlohmann-json3-dev libssl-dev libmpg123-dev libpng-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils xdotool xclip imagemagick desktop-file-utils appstream man-db python3-jsonschema clang libclang-rt-14-dev clang-tidy cppcheck lintian dpkg-dev ffmpeg lame mp3val python3-mutagen fonts-noto-mono mpg123 acl attr strace)
