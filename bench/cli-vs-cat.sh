#!/usr/bin/env bash
# Times "mpegheader-cli --scan FILE" and "mpegheader-cli --details FILE" against "cat FILE" on
# the same files of at least 256 MiB, read from the page cache, and prints the medians and their
# ratios (the aim: at most 1.5).
#
#   bench/cli-vs-cat.sh [PATH-TO-mpegheader-cli] [RUNS]
#
# Without a path, a Release build of the command-line tool is made in build/bench-cli.
# The scan is measured on two files: real MPEG audio (lame output repeated; random bytes when
# lame or ffmpeg is missing), where almost every block ends in audio data, and all zero bytes,
# the worst case, where every block is filler from end to start. The stream walk of --details is
# measured on the audio, where it has a frame every 418 bytes to check.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

source "$root/bench/release-cli.sh"
release_cli "${1:-}"
runs="${2:-7}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
size=$((256 * 1024 * 1024))

# A piece of real encoded audio, repeated until the file is big enough.
audio="$work/audio.mp3"
if command -v ffmpeg >/dev/null && command -v lame >/dev/null; then
    ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=60" -f wav - |
        lame --quiet -b 128 - "$work/piece.mp3"
    : >"$audio"
    while [ "$(stat -c %s "$audio")" -lt "$size" ]; do
        cat "$work/piece.mp3" "$work/piece.mp3" "$work/piece.mp3" "$work/piece.mp3" >>"$audio"
    done
    audio_kind="lame, 128 kbit/s, repeated"
else
    head -c "$size" /dev/urandom >"$audio"
    audio_kind="random bytes"
fi
zeros="$work/zeros.bin"
head -c "$size" /dev/zero >"$zeros"

# Nanoseconds of one run of the command, output discarded.
time_ns() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# measure LABEL FILE OPTION: "mpegheader-cli OPTION FILE" against "cat FILE".
measure() {
    local label="$1" file="$2" option="$3" bytes cli_times="" cat_times="" cli_ms cat_ms
    bytes=$(stat -c %s "$file")
    cat "$file" >/dev/null # into the page cache
    "$tool" "$option" "$file" >/dev/null
    for _ in $(seq "$runs"); do
        # Alternate the two, so that a disturbance hits both alike.
        cat_times+="$(time_ns cat "$file")"$'\n'
        cli_times+="$(time_ns "$tool" "$option" "$file")"$'\n'
    done
    cat_ms=$(printf '%s' "$cat_times" | median)
    cli_ms=$(printf '%s' "$cli_times" | median)
    awk -v label="$label" -v option="$option" -v bytes="$bytes" -v cat="$cat_ms" -v cli="$cli_ms" 'BEGIN {
        mib = bytes / 1048576
        printf "%s, %.0f MiB, mpegheader-cli %s:\n", label, mib, option
        printf "  cat                      median %8.1f ms  %7.0f MiB/s\n", cat / 1e6, mib / (cat / 1e9)
        printf "  mpegheader-cli %-9s median %8.1f ms  %7.0f MiB/s\n", option, cli / 1e6, mib / (cli / 1e9)
        printf "  ratio cli / cat: %.2f\n", cli / cat
    }'
}

echo "$runs runs each, $(nproc) cores, tool: $tool"
measure "MPEG audio ($audio_kind)" "$audio" --scan
measure "all zero bytes (worst case)" "$zeros" --scan
measure "MPEG audio ($audio_kind)" "$audio" --details
