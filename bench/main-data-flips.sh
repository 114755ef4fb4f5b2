#!/usr/bin/env bash
# The bit-flip experiment of tests/data/deep/README.md. Encodes eight 5-second Layer III files
# (lame CBR, VBR, ABR at 24 kHz, MPEG 2 mono, MPEG 2.5, --nores; ffmpeg's libmp3lame and libshine)
# and four Layer II files with CRCs (twolame -p: stereo, joint stereo, dual channel, MPEG 2 mono),
# runs main_data_flips on them, N flips per Layer III file (default 150) and N/2 per Layer II file,
# four files at a time, and prints the tables with a row of totals. Then it times the check against
# mpg123 -t on a 20-minute file.
#   bench/main-data-flips.sh BUILD [N] [SEED]
set -euo pipefail
build="${1:?build folder}"
flips="${2:-150}"
seed="${3:-1}"
flipper="$build/bench/main_data_flips"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sound() { # rate seconds -> stdout, WAV: pink noise and tone bursts as in tests/data/deep/make.sh
    ffmpeg -v error -f lavfi -i "anoisesrc=c=pink:r=$1:a=0.25:seed=7:d=$2" \
        -f lavfi -i "aevalsrc='0.7*sin(2*PI*440*t)*lt(mod(t\,0.19)\,0.03)':s=$1:d=$2" \
        -filter_complex '[0][1]amerge=inputs=2' -ac 2 -c:a pcm_s16le -f wav -
}
mkdir -p "$work/l3" "$work/l2"
sound 44100 5 | lame --quiet -b 128 -m j - "$work/l3/lame_cbr128_joint.mp3"
sound 48000 5 | lame --quiet -V 2 -m s - "$work/l3/lame_vbr2_stereo_48k.mp3"
sound 24000 5 | lame --quiet --abr 64 -m j - "$work/l3/lame_abr64_joint_24k.mp3"
sound 22050 5 | lame --quiet -b 32 -m m - "$work/l3/lame_cbr32_mono_22k.mp3"
sound 8000 5 | lame --quiet -b 16 -m m - "$work/l3/lame_cbr16_mono_8k.mp3"
sound 44100 5 | lame --quiet -b 128 -m j --nores - "$work/l3/lame_cbr128_nores.mp3"
sound 44100 5 | ffmpeg -v error -i - -c:a libmp3lame -b:a 96k -id3v2_version 0 "$work/l3/ffmpeg_96_joint.mp3"
sound 44100 5 | ffmpeg -v error -i - -c:a libshine -b:a 128k -id3v2_version 0 "$work/l3/shine_128_stereo.mp3"
# twolame reads WAV from files only.
for rate in 24000 44100 48000; do sound "$rate" 5 >"$work/src_$rate.wav"; done
twolame --quiet -p -b 192 -m s "$work/src_44100.wav" "$work/l2/twolame_192_stereo_crc.mp2"
twolame --quiet -p -b 128 -m j "$work/src_44100.wav" "$work/l2/twolame_128_joint_crc.mp2"
twolame --quiet -p -b 64 -m d "$work/src_48000.wav" "$work/l2/twolame_64_dual_crc_48k.mp2"
twolame --quiet -p -b 64 -m m -a "$work/src_24000.wav" "$work/l2/twolame_64_mono_crc_24k.mp2"

# One table: the head, a row per file (four files at a time, each with a seed of its own), and the
# totals.
table() { # flips folder [--layer2]
    local count=$1 folder=$2 index=0
    shift 2
    "$flipper" "$@" --header
    mkdir -p "$work/rows"
    rm -f "$work/rows/"*
    for file in "$folder"/*; do
        index=$((index + 1))
        "$flipper" "$@" --flips "$count" --seed "$((seed * 100 + index))" "$file" >"$work/rows/$index" &
        if ((index % 4 == 0)); then wait; fi
    done
    wait
    cat "$work/rows/"*
    cat "$work/rows/"* | awk -F'|' '{ n++; for (i = 3; i < NF; i++) sum[i] += $i } END {
        printf "| all %d files |", n; for (i = 3; i < NF; i++) printf " %d |", sum[i]; printf "\n" }'
    echo
}
table "$flips" "$work/l3"
table "$((flips / 2))" "$work/l2" --layer2

sound 44100 1200 | lame --quiet -b 128 -m j - "$work/long.mp3"
"$flipper" --time "$work/long.mp3" 5
