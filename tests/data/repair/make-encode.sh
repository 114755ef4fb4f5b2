#!/usr/bin/env bash
# Makes the one encode of this folder that ../encoders and ../stream have no match for: 6 s of a
# chirp under a tone that decays every half second (an FFmpeg lavfi source, the same samples every
# run), by LAME 3.100 at 64 kbit/s mono: an Info frame, a LAME tag and 231 audio frames, long
# enough that a walk which takes whole frames for junk leaves seconds of audio out. make-damaged.py
# damages it. Made on Debian 12 with FFmpeg 5.1 and LAME 3.100.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ffmpeg -nostdin -v error -y -f lavfi \
    -i "aevalsrc=exprs='0.4*sin(2*PI*(300+200*t)*t)+0.2*sin(2*PI*1250*t)*exp(-3*mod(t\,0.5))':s=44100:d=6.0" \
    -c:a pcm_s16le "$tmp/source.wav"
lame --quiet --noreplaygain -b 64 -m m "$tmp/source.wav" "$here/lame_44100_cbr64_mono_6s.mp3"
