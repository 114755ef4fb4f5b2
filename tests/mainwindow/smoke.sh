#!/usr/bin/env bash
# Starts the real tool on a virtual X server, waits for its window, takes a picture of it and
# checks that the picture shows something, then ends the tool. Then starts it with a file on
# its command line and reads the header it shows through its "copy report" shortcut, opens the
# stream details, starts it with names that a careless start-up reads as another file's (a name
# after "--" that Qt knows as an option, "link/..", a line break) and compares the report with the
# command line's, and starts it with a missing file, which brings the message box. Last it starts
# it with a named pipe whose writer sends nothing: the window goes on, and closing it ends the
# tool.
# Usage: smoke.sh <path of the mpegheader executable> <path of mpegheader-cli>
set -euo pipefail

readonly caption='Zeig mir den MPEG Header !'
# Absolute, since the tool is also started from other folders.
exe=$(realpath "$1")
cli=$(realpath "$2")
readonly exe cli
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly here

for tool in xvfb-run xdotool xclip; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done
if [ "${3:-}" != --on-server ]; then
    # -noreset: by default Xvfb resets itself when its last client leaves, and a client that
    # connects during the reset (the next start of the tool, after a checking tool has gone) is
    # refused with "could not connect to display".
    exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$exe" "$cli" --on-server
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
# Ends the tool started last, which must still be running: it ends only when told to.
stop_tool() {
    kill -0 "$pid" 2>/dev/null || fail "the tool ended by itself"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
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

echo "window $window: 472 x 330 at 20,20, $colours colours"
stop_tool

# The id of the first top-level window whose xwininfo line matches the extended regex $1, within
# 30 s; empty when none came.
find_window() {
    local found=
    for _ in $(seq 300); do
        found=$(xwininfo -root -tree | grep -E "$1" | awk '{ print $1; exit }') || true
        [ -n "$found" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$found"
}

# The report that Ctrl+Shift+C copies from the window $1, once it holds one; empty when none came
# within 10 s.
copied_report() {
    xdotool windowfocus --sync "$1"
    local report=
    for _ in $(seq 100); do
        xdotool key --clearmodifiers ctrl+shift+c
        report=$(xclip -o -selection clipboard 2>/dev/null) || true
        [[ "$report" == *"Bitrate Index:"* ]] && break
        report=
        sleep 0.1
    done
    echo "$report"
}

# --- A file on the command line: a header with the sync word, under a name with a blank and a
# byte that is not UTF-8, which must reach the file system as it is.
audio="$work/Sinus "$'\xfc'"ber.mp3"
{ printf '\xff\xfb\x90\x64'; head -c 2000 /dev/zero | tr '\0' 'U'; } >"$audio"
QT_QPA_PLATFORM=xcb "$exe" "$audio" >"$work/log" 2>&1 &
pid=$!
window=$(find_window "\"$caption\"")
[ -n "$window" ] || fail "no window \"$caption\" appeared with a file"

# The header as the window shows it, through Ctrl+Shift+C: the same lines as the command line
# prints, the name's byte that is not UTF-8 escaped alike.
report=$(copied_report "$window")
expected=$("$cli" -- "$audio")
[ "$report" = "$expected" ] ||
    fail "the window's report of the file named on the command line:
$report
differs from the command line's:
$expected"
[[ "$(head -n 1 <<<"$report")" == "File:          $work/Sinus \\xfcber.mp3" ]] ||
    fail "the report names another file: $(head -n 1 <<<"$report")"
import -window "$window" "$work/window-with-file.png"
differing=$(compare -metric AE "$work/window.png" "$work/window-with-file.png" null: 2>&1) || true
[ "${differing%% *}" -gt 100 ] 2>/dev/null || fail "the window looks as without a file ($differing pixels differ)"

# Ctrl+I: the stream details come up in a window of their own.
xdotool key --clearmodifiers ctrl+i
details=$(find_window '"Stream-Details – Sinus .*ber\.mp3"')
[ -n "$details" ] || fail "no stream details window appeared"
if [ -n "${MPEGHEADER_PICTURE_DIR:-}" ]; then
    cp "$work/window-with-file.png" "$MPEGHEADER_PICTURE_DIR/window-with-file-on-x-server.png"
    import -window "$details" "$MPEGHEADER_PICTURE_DIR/stream-details-on-x-server.png"
fi
echo "with a file: its header shown and copied ($differing pixels changed), stream details window $details"
stop_tool

# --- Names on the command line that a careless start-up takes for another file, or for none.
# Each file holds a header of its own; the window must show the header of the file the name
# names, as the command line does for it, under the same escaped name.
names="$work/names"
mkdir -p "$names/elsewhere/inner"
frame() { printf "$2"; head -c 413 /dev/zero; } >"$1"
# Qt would take "-reverse" for its own option: after "--" it is a file.
frame "$names/-reverse" '\xff\xfb\x90\x64'
# "link" stands for elsewhere/inner: "link/../f.mp3" is elsewhere/f.mp3, not f.mp3 beside the link.
ln -s "$names/elsewhere/inner" "$names/link"
frame "$names/elsewhere/f.mp3" '\xff\xf3\x80\xc4'
frame "$names/f.mp3" '\xff\xfb\x90\x64'
# A line break in the name must not forge a report line.
forged=$'first\nSync Word:     FORGED.mp3'
frame "$names/$forged" '\xff\xfd\xa0\x00'
for arguments in "-- -reverse" "link/../f.mp3" "$forged"; do
    if [[ $arguments == "-- "* ]]; then
        name=${arguments#-- }
        (cd "$names" && QT_QPA_PLATFORM=xcb exec "$exe" -- "$name") >"$work/log" 2>&1 &
    else
        name=$arguments
        (cd "$names" && QT_QPA_PLATFORM=xcb exec "$exe" "$name") >"$work/log" 2>&1 &
    fi
    pid=$!
    window=$(find_window "\"$caption\"")
    [ -n "$window" ] || fail "no window \"$caption\" appeared with $(printf %q "$arguments")"
    report=$(copied_report "$window")
    expected=$("$cli" -- "$names/$name")
    [ "$report" = "$expected" ] ||
        fail "the window started with $(printf %q "$arguments") copied the report
$report
where the command line prints
$expected"
    echo "started with $(printf %q "$arguments"): the report of $(head -n 1 <<<"$report")"
    stop_tool
done

# --- A missing file on the command line: the window, then the message box, captioned with the
# application's title (Qt's own hidden leader window bears that name too, but no class).
QT_QPA_PLATFORM=xcb "$exe" "$work/missing.mp3" >"$work/log" 2>&1 &
pid=$!
box=$(find_window '"Mpegheader": \("mpegheader"')
[ -n "$box" ] || fail "no message box came for a missing file"
[ -n "$(find_window "\"$caption\"")" ] || fail "no window came with the missing file"
echo "with a missing file: message box $box"
stop_tool

# --- A named pipe on the command line whose writer sends nothing. The window waits for the
# header but goes on: Ctrl+I brings the stream details, whose walk waits for the pipe too. Closing
# the window as a window manager would ends both waits, and the tool.
pipe="$work/pipe"
mkfifo "$pipe"
# This script is the writer: opened for reading and writing, the pipe opens without waiting for a
# reader. The tool must not inherit this end.
exec {writer}<>"$pipe"
QT_QPA_PLATFORM=xcb "$exe" "$pipe" >"$work/log" 2>&1 {writer}>&- &
pid=$!
window=$(find_window "\"$caption\"")
[ -n "$window" ] || fail "no window \"$caption\" appeared with a pipe"
waiting=
for _ in $(seq 300); do
    [ "$(readlink "/proc/$pid/fd/"* 2>/dev/null | grep -cxF "$pipe")" -gt 0 ] && { waiting=1; break; }
    sleep 0.1
done
[ -n "$waiting" ] || fail "the tool never opened the pipe"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+i
details=$(find_window '"Stream-Details – pipe"')
[ -n "$details" ] || fail "no stream details window appeared while the header read waited for the pipe"
python3=/usr/bin/python3
[ -x "$python3" ] || python3=python3
"$python3" "$here/close-window.py" "$window"
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the tool still runs 10 s after its window was closed"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the tool ended with status $status after its window was closed"
exec {writer}>&-
echo "with a silent pipe: stream details window $details while waiting; the close ended the tool"
