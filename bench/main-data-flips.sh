#!/usr/bin/env bash
# The bit-flip experiment of tests/data/deep/README.md: encodes four 5-second files (lame CBR,
# VBR and MPEG 2 mono, ffmpeg's libmp3lame) and one of 20 minutes, runs main_data_flips on the
# short ones (N flips each, default 200) and times the check against mpg123 -t on the long one.
#   bench/main-data-flips.sh BUILD [N]
set -euo pipefail
build="${1:?build folder}"
flips="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sound() { # rate seconds -> stdout, WAV: pink noise and tone bursts as in tests/data/deep/make.sh
    ffmpeg -v error -f lavfi -i "anoisesrc=c=pink:r=$1:a=0.25:seed=7:d=$2" \
        -f lavfi -i "aevalsrc='0.7*sin(2*PI*440*t)*lt(mod(t\,0.19)\,0.03)':s=$1:d=$2" \
        -filter_complex '[0][1]amerge=inputs=2' -ac 2 -c:a pcm_s16le -f wav -
}
sound 44100 5 | lame --quiet -b 128 -m j - "$work/lame_cbr128_joint.mp3"
sound 48000 5 | lame --quiet -V 2 -m s - "$work/lame_vbr2_stereo_48k.mp3"
sound 22050 5 | lame --quiet -b 32 -m m - "$work/lame_cbr32_mono_22k.mp3"
sound 44100 5 | ffmpeg -v error -i - -c:a libmp3lame -b:a 96k -id3v2_version 0 "$work/ffmpeg_96_joint.mp3"
"$build/bench/main_data_flips" --flips "$flips" "$work"/*.mp3

sound 44100 1200 | lame --quiet -b 128 -m j - "$work/long.mp3"
"$build/bench/main_data_flips" --time "$work/long.mp3" 5
