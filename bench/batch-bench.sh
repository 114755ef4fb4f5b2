#!/usr/bin/env bash
# Batches: prints, with farm-bench's paired medians,
#   - `--check` against `--details` over 2000 small files (lame encodes of 2 to 6 s), with the
#     default number of jobs (one per processor) and with --jobs 1;
#   - `--check --deep --jobs J` against `--jobs 1` over a library of 40 files of 2.5 to 4 minutes
#     (lame CBR 192 and 256 kbit/s and VBR -V 2), after checking that both print the same bytes;
#   - the threads a batch of 200 small files starts (clone calls under strace -f), by --jobs;
#   - the peak memory of 200 and of 2000 small files with the default jobs.
#
#   bench/batch-bench.sh [PATH-TO-mpegheader-cli] [JOBS]
#
# Without a path, a Release build of the command-line tool is made in build/bench-cli. JOBS is
# the --jobs of the library's run (default 8). Needs farm-bench, sox, lame and strace.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

source "$root/bench/release-cli.sh"
release_cli "${1:-}"
jobs="${2:-8}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/small" "$work/b200" "$work/library"

# 20 short encodes, copied into 2000 files; the first 200 of them form the small batch.
for i in $(seq 1 20); do
    sox -n -r 44100 -c 2 "$work/src/s$i.wav" synth $((2 + i % 5)) pluck $((200 + i * 37)) \
        pluck $((300 + i * 11)) fade 0 -0 0.5 2>/dev/null
    lame --quiet -b $((96 + (i % 4) * 32)) "$work/src/s$i.wav" "$work/src/s$i.mp3"
done
for k in $(seq 0 1999); do
    cp "$work/src/s$((k % 20 + 1)).mp3" "$work/small/f$(printf %04d "$k").mp3"
    [ "$k" -lt 200 ] && cp "$work/src/s$((k % 20 + 1)).mp3" "$work/b200/f$(printf %04d "$k").mp3"
done

# 40 pieces of 2.5 to 4 minutes: plucked notes over pink noise.
make_track() {
    local i="$1" seconds=$((150 + ($1 * 17) % 90)) wav="$work/src/t$1.wav" out
    out="$work/library/track$(printf %02d "$i").mp3"
    sox -n -r 44100 -c 2 "$wav" synth "$seconds" pluck $((100 + i * 13)) synth "$seconds" pinknoise mix \
        fade 0 -0 1 vol 0.5 2>/dev/null
    case $((i % 3)) in
    0) lame --quiet -b 192 "$wav" "$out" ;;
    1) lame --quiet -V 2 "$wav" "$out" ;;
    2) lame --quiet -b 256 "$wav" "$out" ;;
    esac
    rm -f "$wav"
}
export -f make_track
export work
seq 1 40 | xargs -P 4 -I{} bash -c 'make_track {}'

echo "== --check against --details, 2000 small files ($(du -sh "$work/small" | cut -f1))"
echo "-- default jobs ($(nproc) processors)"
farm-bench -n 15 --vs "$tool --details -r $work/small" -- "$tool" --check -r "$work/small" | grep -E "wall|peak"
echo "-- --jobs 1"
farm-bench -n 15 --vs "$tool --details --jobs 1 -r $work/small" -- "$tool" --check --jobs 1 -r "$work/small" |
    grep -E "wall|peak"

echo "== --check --deep --jobs $jobs against --jobs 1, 40 files ($(du -sh "$work/library" | cut -f1))"
"$tool" --check --deep --jobs 1 -r "$work/library" >"$work/one.txt" 2>"$work/one.err" || true
"$tool" --check --deep --jobs "$jobs" -r "$work/library" >"$work/many.txt" 2>"$work/many.err" || true
if cmp -s "$work/one.txt" "$work/many.txt" && cmp -s "$work/one.err" "$work/many.err"; then
    echo "standard output and error: the same bytes ($(wc -c <"$work/one.txt") and $(wc -c <"$work/one.err"))"
else
    echo "standard output or error DIFFER"
fi
farm-bench -n 11 --vs "$tool --check --deep --jobs 1 -r $work/library" -- \
    "$tool" --check --deep --jobs "$jobs" -r "$work/library" | grep -E "wall|peak"

echo "== threads started over 200 small files with --check (clone calls; one is the signals' thread)"
for j in 1 4 8 $(nproc); do
    strace -f -qq -c -e trace=clone,clone3 -o "$work/strace.txt" "$tool" --check --jobs "$j" -r "$work/b200" \
        >/dev/null 2>&1 || true
    echo "--jobs $j: $(awk '$NF ~ /^clone/ {n += $4} END {print n + 0}' "$work/strace.txt")"
done
strace -f -qq -c -e trace=clone,clone3 -o "$work/strace.txt" "$tool" --check --deep --digest --jobs 1 \
    -r "$work/library" >/dev/null 2>&1 || true
echo "--jobs 1 over the library, with --digest: $(awk '$NF ~ /^clone/ {n += $4} END {print n + 0}' "$work/strace.txt")"

echo "== peak memory, --check --details, default jobs: 200 files, then 2000"
farm-bench -n 5 -- "$tool" --check --details -r "$work/b200" | grep peak
farm-bench -n 5 -- "$tool" --check --details -r "$work/small" | grep peak
