#!/usr/bin/env bash
# Builds the tool and starts its window. Works from any folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"
"$root/scripts/deps.sh" "${BUILD_PACKAGES[@]}"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMPEGHEADER_TESTS=OFF \
      -DMPEGHEADER_BENCH=OFF >/dev/null
cmake --build "$build"

if [ ! -x "$build/mainwindow/mpegheader" ]; then
    echo "The analysis library is built; the window is not part of this build yet."
    exit 0
fi
exec "$build/mainwindow/mpegheader" "$@"
