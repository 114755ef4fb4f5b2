#!/usr/bin/env bash
# Starts the real tool on a virtual X server, waits for its window, takes a picture of it and
# checks that the picture shows something, then ends the tool.
# Usage: smoke.sh <path of the mpegheader executable>
set -euo pipefail

readonly caption='Zeig mir den MPEG Header !'
readonly exe=$1
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly here

if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed: skipped"
    exit 77
fi
if [ "${2:-}" != --on-server ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$exe" --on-server
fi

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
pid=
end_tool() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap end_tool EXIT
fail() {
    echo "FAIL: $*"
    echo "--- the tool's output:"
    cat "$work/log"
    exit 1
}

# In a sanitized build, a system library's false alarm at start-up must not end the tool.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}suppressions=$here/asan-xcb.supp"
QT_QPA_PLATFORM=xcb "$exe" >"$work/log" 2>&1 &
pid=$!

# The window, by its caption, within 30 s.
window=
for _ in $(seq 300); do
    window=$(xwininfo -root -tree | grep -F "\"$caption\"" | awk '{ print $1; exit }') || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the tool ended before its window appeared"
    sleep 0.1
done
[ -n "$window" ] || fail "no window \"$caption\" appeared"

# With no window manager the window stands where the tool put it, at its stored client size.
placed=
for _ in $(seq 100); do
    info=$(xwininfo -id "$window")
    placed=1
    for expected in "Absolute upper-left X:  20" "Absolute upper-left Y:  20" "Width: 472" "Height: 330"; do
        grep -qF "$expected" <<<"$info" || placed=
    done
    [ -n "$placed" ] && break
    sleep 0.1
done
[ -n "$placed" ] || fail "window is not at 20,20 with 472 x 330:
$info"

# The window carries the tool's icon (the scalable one, which needs Qt's SVG plug-in).
# The window can be found before all its properties are set: give it time.
has_icon=
for _ in $(seq 100); do
    icon=$(xprop -id "$window" _NET_WM_ICON)
    [[ "$icon" == *"Icon ("* ]] && { has_icon=1; break; }
    sleep 0.1
done
[ -n "$has_icon" ] || fail "the window has no icon"

# A picture of the window, once it has been painted: buttons, fields, text and the black graph
# give many colours, an unpainted window one.
colours=0
for _ in $(seq 100); do
    if import -window "$window" "$work/window.png" 2>/dev/null; then
        colours=$(identify -format '%k' "$work/window.png")
        [ "$colours" -gt 2 ] && break
    fi
    sleep 0.1
done
[ "$colours" -gt 2 ] || fail "the window's picture is blank ($colours colours)"
size=$(identify -format '%w x %h' "$work/window.png")
[ "$size" = "472 x 330" ] || fail "the picture is $size"
if [ -n "${MPEGHEADER_PICTURE_DIR:-}" ]; then
    cp "$work/window.png" "$MPEGHEADER_PICTURE_DIR/window-on-x-server.png"
fi

kill -0 "$pid" 2>/dev/null || fail "the tool ended by itself"
echo "window $window: 472 x 330 at 20,20, $colours colours"
