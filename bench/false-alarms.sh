#!/usr/bin/env bash
# The false-alarm table of `mpegheader-cli --check --deep`: fresh encodes of every encoder and
# setting at hand (lame CBR, VBR and ABR at every Layer III sampling rate and channel mode, plain,
# --nores and with CRCs, and a few extremes; ffmpeg's libmp3lame and libshine; ffmpeg's mp2 and
# mp2fixed; twolame with and without CRCs), then the fixtures of tests/data and, when given, the
# outside files (tests/outside/fetch.sh CACHE). Prints one Markdown row per encoder and setting:
# files, audio frames, the Layer III frames whose main data was read, the frames whose CRC was
# checked, and the findings the check gives: damaged-frame, crc-mismatch, and any other error or
# warning (the outside files and two fixtures earn theirs: tests/outside/README.md,
# tests/data/encoders/README.md).
#
#   bench/false-alarms.sh BUILD [OUTSIDE_CACHE] [SECONDS]
#
# BUILD holds cli/mpegheader-cli; SECONDS (default 3) is the length of each encode. Needs lame,
# twolame, ffmpeg (with libmp3lame and libshine) and python3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:?build folder}/cli/mpegheader-cli"
outside="${2:-}"
seconds="${3:-3}"
# FALSE_ALARMS_WORK=DIR keeps the encodes in DIR (bench/bandwidth/naive.py reads them there).
if [ -n "${FALSE_ALARMS_WORK:-}" ]; then
    work="$FALSE_ALARMS_WORK"
    mkdir -p "$work"
else
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
fi

rates="8000 11025 12000 16000 22050 24000 32000 44100 48000"
# A pink-noise channel and a channel of tone bursts (their attacks make lame switch to short
# blocks), as tests/data/deep/make.sh makes them.
for rate in $rates; do
    ffmpeg -v error -f lavfi -i "anoisesrc=c=pink:r=$rate:a=0.25:seed=7:d=$seconds" \
        -f lavfi -i "aevalsrc='0.7*sin(2*PI*440*t)*lt(mod(t\,0.19)\,0.03)':s=$rate:d=$seconds" \
        -filter_complex '[0][1]amerge=inputs=2' -ac 2 -c:a pcm_s16le "$work/src_$rate.wav"
done

# A row's files go into their own folder: $work/rows/NN NAME/.
row=0
begin() { # encoder setting
    row=$((row + 1))
    current="$work/rows/$(printf '%03d' "$row")"
    mkdir -p "$current"
    printf '%s\t%s\n' "$1" "$2" >"$current/.label"
}

# Bitrates that every channel mode takes at each rate: MPEG 1, MPEG 2, MPEG 2.5.
cbr() { case $1 in 32000 | 44100 | 48000) echo 128 ;; 16000 | 22050 | 24000) echo 48 ;; *) echo 24 ;; esac; }
for control in CBR VBR ABR; do
    for variant in "" "--nores" "-p"; do
        begin lame "$control ${variant:-(plain)}, 8-48 kHz, -m m/s/j/f/d"
        for rate in $rates; do
            quality=0
            for mode in m s j f d; do
                # Each rate and mode its own VBR quality, 0 to 9.
                quality=$((quality + 1))
                case $control in
                CBR) how=(-b "$(cbr "$rate")") ;;
                VBR) how=(-V "$(((rate / 1000 + 2 * quality) % 10))") ;;
                ABR) how=(--abr "$(cbr "$rate")") ;;
                esac
                # shellcheck disable=SC2086
                lame --quiet --noreplaygain "${how[@]}" -m "$mode" $variant \
                    "$work/src_$rate.wav" "$current/${control}_${rate}_${mode}.mp3"
            done
        done
    done
done
begin lame "extremes: -b 320, -b 8, -V 0, -V 9, -q 0, -q 9, --freeformat -b 400, --strictly-enforce-ISO"
lame --quiet -b 320 -m s "$work/src_48000.wav" "$current/b320.mp3"
lame --quiet -b 8 -m m "$work/src_8000.wav" "$current/b8.mp3"
lame --quiet -V 0 -m j "$work/src_44100.wav" "$current/v0.mp3"
lame --quiet -V 9 -m j "$work/src_44100.wav" "$current/v9.mp3"
lame --quiet -q 0 -b 192 -m j "$work/src_44100.wav" "$current/q0.mp3"
lame --quiet -q 9 -b 192 -m j "$work/src_44100.wav" "$current/q9.mp3"
lame --quiet --freeformat -b 400 -m s "$work/src_44100.wav" "$current/free400.mp3"
lame --quiet --strictly-enforce-ISO -V 2 "$work/src_32000.wav" "$current/iso.mp3"

begin "ffmpeg libmp3lame" "CBR and VBR, mono and stereo, 8-48 kHz"
for rate in $rates; do
    ffmpeg -v error -i "$work/src_$rate.wav" -c:a libmp3lame -b:a "$(cbr "$rate")k" "$current/cbr_$rate.mp3"
    ffmpeg -v error -i "$work/src_$rate.wav" -c:a libmp3lame -q:a 4 -ac 1 "$current/vbr_mono_$rate.mp3"
done
begin "ffmpeg libshine" "CBR, mono and stereo, 16-48 kHz"
for rate in 16000 22050 24000 32000 44100 48000; do
    ffmpeg -v error -i "$work/src_$rate.wav" -c:a libshine -b:a 64k "$current/stereo_$rate.mp3"
    ffmpeg -v error -i "$work/src_$rate.wav" -c:a libshine -b:a 32k -ac 1 "$current/mono_$rate.mp3"
done

for encoder in mp2 mp2fixed; do
    begin "ffmpeg $encoder" "Layer II, mono and stereo, 16-48 kHz"
    for rate in 16000 22050 24000 32000 44100 48000; do
        ffmpeg -v error -i "$work/src_$rate.wav" -c:a "$encoder" -b:a 64k -ac 1 "$current/mono_$rate.mp2"
        ffmpeg -v error -i "$work/src_$rate.wav" -c:a "$encoder" -b:a 160k "$current/stereo_$rate.mp2"
    done
done
for crc in "" "-p"; do
    begin twolame "Layer II ${crc:-without CRC}, -m m/s/j/d, 16-48 kHz, 32-384 kbit/s"
    for rate in 16000 22050 24000 32000 44100 48000; do
        for mode in m s j d; do
            case $rate in 16000 | 22050 | 24000) bitrates="32 64 160" ;; *) bitrates="64 192 384" ;; esac
            for bitrate in $bitrates; do
                [ "$mode" = m ] && [ "$bitrate" -gt 192 ] && continue
                [ "$mode" != m ] && [ "$bitrate" -lt 64 ] && [ "$rate" -ge 32000 ] && continue
                # shellcheck disable=SC2086
                twolame --quiet $crc -b "$bitrate" -m "$mode" $([ "$mode" = m ] && echo -a) \
                    "$work/src_$rate.wav" "$current/${rate}_${mode}_${bitrate}.mp2" 2>/dev/null || true
            done
        done
    done
done

fixtures() { # encoder setting folder
    begin "$1" "$2"
    find "$3" -maxdepth 1 -type f \( -name '*.mp3' -o -name '*.mp2' -o -name '*.mp1' \) -exec cp {} "$current/" \;
}
fixtures "fixtures" "tests/data/deep" "$root/tests/data/deep"
fixtures "fixtures" "tests/data/encoders" "$root/tests/data/encoders"
if [ -n "$outside" ] && [ -d "$outside/files" ]; then
    begin "outside" "tests/outside: Debian packages' files"
    find "$outside/files" -type f \( -iname '*.mp3' -o -iname '*.mp2' \) -print0 |
        while IFS= read -r -d '' file; do cp "$file" "$current/$(echo "$file" | md5sum | cut -c1-12)_$(basename "$file")"; done
fi

printf '| encoder | setting | files | audio frames | Layer III frames read | damaged-frame | CRCs checked | crc-mismatch | other errors and warnings |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for folder in "$work"/rows/*; do
    find "$folder" -type f ! -name .label | "$cli" --check --deep --details --json-lines --files-from - 2>/dev/null |
        python3 -c '
import json, sys
label = open(sys.argv[1]).read().rstrip("\n").split("\t")
files = frames = damaged = crc = checked = 0
others = {}
for line in sys.stdin:
    report = json.loads(line)
    files += 1
    frames += (report.get("stream") or {}).get("frames", 0)
    checked += ((report.get("stream") or {}).get("crc") or {}).get("checked", 0)
    for finding in (report.get("check") or {}).get("findings", []):
        if finding["code"] == "damaged-frame":
            damaged += finding.get("count", 1)
        elif finding["code"] == "crc-mismatch":
            crc += finding.get("count", 1)
        elif finding["severity"] in ("error", "warning"):
            others[finding["code"]] = others.get(finding["code"], 0) + 1
other = ", ".join(f"{code} ({n} files)" for code, n in sorted(others.items())) or "-"
print(f"| {label[0]} | {label[1]} | {files} | {frames} | READ | {damaged} | {checked} | {crc} | {other} |")
' "$folder/.label" | sed "s/READ/$(find "$folder" -type f ! -name .label -print0 | xargs -0 "$cli" --frames --deep 2>/dev/null | awk -F'\t' 'NF >= 13 && ($13 == "yes" || $13 == "no") {n++} END {print n + 0}')/"
done
