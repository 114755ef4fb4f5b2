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

# Without a display Qt could only abort; say so instead.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "mpegheader is built ($build/mainwindow/mpegheader), but there is no display to show its window on." >&2
    echo "Start it from a desktop session, or under a virtual one: xvfb-run $0" >&2
    exit 1
fi
exec "$build/mainwindow/mpegheader" "$@"
