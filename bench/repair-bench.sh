#!/usr/bin/env bash
# Times the repair and the checks it brings, on a 512 MiB stream in the page cache, with
# farm-bench (paired runs, medians), and prints the figures:
#
#   - mpegheader-cli --repair --output-dir against cp of the same file (the aim: at most 1.5 x),
#     both on an ordinary disk (the folder of the build, not /dev/shm), both under eatmydata,
#     which makes fsync return at once: the flush to disk is left aside on both sides (cp does
#     not flush at all, the repair flushes its copy before it names it);
#   - --check, which takes the LAME tag's music CRC over every audio frame, against --details
#     (the aim: at most 1.3 x);
#   - --details --digest against --details, beside what OpenSSL's SHA-256 alone takes for the
#     file's bytes (openssl speed), and --check against the walk that --details is.
#
#   bench/repair-bench.sh [PATH-TO-mpegheader-cli] [RUNS]
#
# Without a path, a Release build of the command-line tool is made in build/bench-cli. The file
# is the Info frame and LAME tag of tests/data/stream/lame_cbr128.mp3 and its audio frames
# repeated, with 1000 bytes of junk before the first frame for the repair to drop; its Xing counts
# and music CRC are then those of the short file (the check finds them off, which costs the same).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/release-cli.sh"
release_cli "${1:-}"
runs="${2:-9}"

"$root/scripts/deps.sh" eatmydata
work="$(mktemp -d "$root/build/repair-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
file="$work/long.mp3"
/usr/bin/python3 - "$root/tests/data/stream/lame_cbr128.mp3" "$file" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
info, audio = data[:417], data[417:]
# Whole frames only: the short file ends with a whole frame.
size = 512 << 20
with open(sys.argv[2], 'wb') as out:
    out.write(b'\x5a' * 1000)
    out.write(info)
    written = 1000 + len(info)
    while written + len(audio) <= size:
        out.write(audio)
        written += len(audio)
PY
ls -l "$file"
"$tool" --check "$file" || true
mkdir -p "$work/out"
copy="$work/out/long.mp3"

echo "== repair vs cp, on disk, fsync left aside on both sides (eatmydata)"
farm-bench -n "$runs" --timeout 900 --vs "eatmydata sh -c 'rm -f $copy; exec cp $file $copy'" \
    -- eatmydata sh -c "rm -f $copy; exec $tool --repair --output-dir $work/out $file"
echo "== --check (music CRC) vs --details"
farm-bench -n "$runs" --timeout 600 --vs "$tool --details $file" -- "$tool" --check "$file"
echo "== --details --digest vs --details"
farm-bench -n "$runs" --timeout 600 --vs "$tool --details $file" -- "$tool" --details --digest "$file"
echo "== OpenSSL's SHA-256 alone, 16 KiB blocks"
openssl speed -seconds 2 -bytes 16384 sha256 2>/dev/null | tail -1
