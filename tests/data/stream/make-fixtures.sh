#!/usr/bin/env bash
# Makes every file in this folder again: short real encodings by lame, twolame and ffmpeg, tags
# written by eyeD3 and mutagen, and the hand-made breakage (handmade.py). Run from any folder.
#
# Made on Debian 12 with LAME 3.100, TwoLAME 0.4.0, FFmpeg 5.1 (5.1.9-0+deb12u1, libmp3lame from
# LAME 3.100), eyeD3 0.9.7 and python3-mutagen 1.46. The sources are fixed tones from FFmpeg's
# lavfi filters, so the same tool versions give the same bytes. Other versions may give other
# bytes (FFmpeg writes its version into the ID3v2 and LAME tags, LAME its version into the LAME
# tag): then compare with oracle.sh before committing, and update the table in
# tests/analysis/StreamProbeFilesTest.cpp and tests/data/README.md.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
py=/usr/bin/python3 # Debian's Python, which has mutagen
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

version() { "$@" 2>&1 | head -n 1 || true; }
[[ "$(version lame --version)" == *"version 3.100 "* ]] || echo "warning: not LAME 3.100" >&2
[[ "$(version twolame --help)" == *"version 0.4.0 "* ]] || echo "warning: not TwoLAME 0.4.0" >&2
[[ "$(version ffmpeg -version)" == *"version 5.1"* ]] || echo "warning: not FFmpeg 5.1" >&2
[ "$(eyeD3 --version 2>&1)" = 0.9.7 ] || echo "warning: not eyeD3 0.9.7" >&2
$py -c 'import mutagen, sys; sys.exit(mutagen.version[:2] != (1, 46))' || echo "warning: not mutagen 1.46" >&2

# A steady tone (a sine), or a quiet start and then two tones, which makes VBR and ABR encoders
# choose different bitrates for different frames.
tone() { # rate channels seconds file
    ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$1:duration=$3" -ac "$2" "$tmp/$4"
}
late_tone() { # rate channels seconds file
    ffmpeg -nostdin -v error -y -f lavfi \
        -i "aevalsrc=exprs='if(gt(t,0.2),0.5*sin(2*PI*440*t)+0.3*sin(2*PI*3520*t),0)':s=$1:d=$3" -ac "$2" "$tmp/$4"
}
tone 44100 2 0.5 sine44100.wav
tone 44100 2 0.3 sine44100_short.wav
late_tone 44100 2 0.6 late44100.wav
late_tone 22050 1 0.6 late22050_mono.wav
tone 24000 2 0.5 sine24000.wav
tone 16000 1 0.5 sine16000_mono.wav
tone 8000 1 0.5 sine8000_mono.wav
tone 11025 2 0.5 sine11025.wav
late_tone 12000 1 0.6 late12000_mono.wav
late_tone 32000 1 0.5 late32000_mono.wav

out="$here"
lame_() { lame --quiet "$@"; }

# LAME: an Info frame (CBR) or a Xing frame (VBR, ABR) with the LAME tag, unless the frame is too
# small for it. Without --resample LAME may pick a lower sampling rate for a low bitrate, so every
# command names the rate it wants.
lame_ -b 128 --resample 44.1 "$tmp/sine44100.wav" "$out/lame_cbr128.mp3"
lame_ -V 2 --resample 44.1 "$tmp/late44100.wav" "$out/lame_vbr_v2.mp3"
lame_ --abr 112 --resample 44.1 "$tmp/late44100.wav" "$out/lame_abr112.mp3"
lame_ -b 96 --resample 44.1 --add-id3v2 --tt "Sine" --ta "mpegheader" --tl "Fixtures" --ty 2024 --tn 7 \
    --tg Other "$tmp/sine44100_short.wav" "$out/lame_id3v2_id3v1.mp3"
# MPEG 1 mono: 17 bytes of side information, so the Info tag stands at 21.
lame_ -m m -b 64 --resample 44.1 "$tmp/sine44100_short.wav" "$out/lame_mono_cbr64.mp3"
lame_ -p -b 128 --resample 44.1 "$tmp/sine44100.wav" "$out/lame_crc.mp3"
# MPEG 2 (22.05, 24, 16 kHz) and MPEG 2.5 (11.025, 12, 8 kHz).
lame_ -V 6 -m m --resample 22.05 "$tmp/late22050_mono.wav" "$out/lame_mpeg2_22050_vbr_mono.mp3"
lame_ -b 64 --resample 24 "$tmp/sine24000.wav" "$out/lame_mpeg2_24000_cbr64.mp3"
lame_ -b 24 -m m --resample 16 "$tmp/sine16000_mono.wav" "$out/lame_mpeg2_16000_cbr24_mono.mp3"
lame_ -b 32 --resample 11.025 "$tmp/sine11025.wav" "$out/lame_mpeg25_11025_cbr32.mp3"
lame_ -V 4 -m m --resample 12 "$tmp/late12000_mono.wav" "$out/lame_mpeg25_12000_vbr_mono.mp3"
# 72 bytes a frame: no room for the Info frame, so LAME writes none.
lame_ -b 8 -m m --resample 8 "$tmp/sine8000_mono.wav" "$out/lame_mpeg25_8000_cbr8_mono.mp3"
# Free format: LAME takes any -b from 8 to 640 kbit/s with --freeformat. 200 kbit/s at 44.1 kHz
# is 653.06 bytes a frame, so some frames carry a padding byte; LAME still writes an Info frame.
lame_ --freeformat -b 200 --resample 44.1 "$tmp/sine44100_short.wav" "$out/lame_free200.mp3"
lame_ --freeformat -b 8 -m m --resample 8 "$tmp/sine8000_mono.wav" "$out/lame_free8_mpeg25_mono.mp3"

# TwoLAME: Layer II, CBR and VBR; no info frame.
twolame --quiet -b 80 -m m "$tmp/late32000_mono.wav" "$out/twolame_32000_80_mono.mp2"
twolame --quiet -v -V 5 -m m "$tmp/late32000_mono.wav" "$out/twolame_32000_vbr_mono.mp2"

# FFmpeg: its own Layer II encoder, and LAME through libmp3lame, whose mp3 muxer writes an ID3v2.4
# tag (TSSE with its version) and an Info frame whose LAME tag names "Lavc59.37".
ffmpeg -nostdin -v error -y -i "$tmp/sine44100.wav" -c:a mp2 -b:a 160k -f mp2 "$out/ffmpeg_mp2_44100_160.mp2"
ffmpeg -nostdin -v error -y -i "$tmp/sine44100.wav" -c:a libmp3lame -b:a 96k "$out/ffmpeg_libmp3lame_96.mp3"

# Bases for the tag writers and the hand-made files: LAME without the Info frame (-t).
lame_ -t -b 64 --resample 44.1 "$tmp/sine44100_short.wav" "$tmp/plain64.mp3"
lame_ -t -b 128 --resample 44.1 "$tmp/sine44100.wav" "$tmp/plain128.mp3"
lame_ -t -V 2 --resample 44.1 "$tmp/late44100.wav" "$tmp/plainvbr.mp3"

# eyeD3: an ID3v2.4 tag (its default version, with its default padding) and an ID3v1.1 tag with a
# track number.
cp "$tmp/plain64.mp3" "$out/eyed3_id3v24.mp3"
eyeD3 -Q --no-color --no-config -a mpegheader -t Sine -A Fixtures -n 3 "$out/eyed3_id3v24.mp3" >/dev/null
cp "$tmp/plain64.mp3" "$out/eyed3_id3v11.mp3"
eyeD3 -Q --no-color --no-config -1 -a mpegheader -t Sine -A Fixtures -n 5 "$out/eyed3_id3v11.mp3" >/dev/null

# mutagen: an APEv2 tag with header and footer at the end; on a file that ends in an ID3v1 tag,
# mutagen puts it after that.
cp "$tmp/plain64.mp3" "$out/mutagen_apev2.mp3"
cp "$out/eyed3_id3v11.mp3" "$out/mutagen_id3v11_apev2.mp3"
$py - "$out/mutagen_apev2.mp3" "$out/mutagen_id3v11_apev2.mp3" <<'EOF'
import sys
from mutagen.apev2 import APEv2
for name in sys.argv[1:]:
    tag = APEv2()
    tag["Title"] = "Sine"
    tag["Artist"] = "mpegheader"
    tag["Track"] = "9"
    tag.save(name)
EOF

# 16-bit PCM near silence, which reads as MPEG 1 Layer I headers every few bytes but holds no
# frame: left -1, right 0 (FF FF 00 00 over and over), and quiet white noise (-2 to 2). -bitexact
# keeps FFmpeg's version out of the file.
ffmpeg -nostdin -v error -y -f lavfi -i "aevalsrc=exprs=-1/32768|0:s=44100:d=0.1" -fflags +bitexact \
    -c:a pcm_s16le "$out/pcm_near_silence.wav"
ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=a=0.00006:c=white:seed=1:d=0.1:r=44100" -ac 2 \
    -fflags +bitexact -c:a pcm_s16le "$out/pcm_quiet_noise.wav"

# By hand: tags and breakage at known places (see handmade.py).
$py "$here/handmade.py" "$tmp" "$out"
