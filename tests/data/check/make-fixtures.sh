#!/usr/bin/env bash
# Makes every file in this folder again: files of other formats named like MP3 files, MPEG audio
# in a RIFF/WAVE file, and one small file per finding of the stream check (handmade.py). Run from
# any folder.
#
# Made on Debian 12 with LAME 3.100, FFmpeg 5.1, vorbis-tools 1.4.2 (oggenc), FLAC 1.4.2 and
# GCC 12; tests/data/README.md says what independent tools read in each file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
py=/usr/bin/python3
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.2" -ac 2 "$tmp/sine.wav"
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.5" -ac 2 "$tmp/sine05.wav"
ff -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=0.3" -ac 2 "$tmp/sine22050.wav"
ff -f lavfi -i "sine=frequency=660:sample_rate=24000:duration=0.2" -ac 2 "$tmp/sine24000.wav"
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=6" -ac 2 "$tmp/sine6s.wav"
ff -f lavfi -i "aevalsrc=exprs='if(gt(t,0.2),0.5*sin(2*PI*440*t)+0.3*sin(2*PI*3520*t),0)':s=44100:d=0.6" \
    -ac 2 "$tmp/late.wav"

# Other formats under an MP3 name. 16-bit PCM of near-silence: the samples -1 and 0 in turn, bytes
# FF FF 00 00 over and over, which read like free-format MPEG 1 Layer I headers.
$py - "$here/wav_pcm_silence.mp3" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(struct.pack("<hh", -1, 0) * 2205)
PY
oggenc -Q -q 0 -o "$here/ogg_vorbis.mp3" "$tmp/sine.wav"
flac -s -f --no-seektable -o "$here/flac.mp3" "$tmp/sine.wav"
ff -i "$tmp/sine.wav" -c:a aac -b:a 32k -f mp4 "$here/m4a_aac.mp3"
ff -i "$tmp/sine.wav" -c:a aac -b:a 32k -f adts "$here/adts_aac.mp3"
printf 'void _start(void) { for (;;) {} }\n' >"$tmp/tiny.c"
gcc -nostdlib -static -Os -s -Wl,--build-id=none -Wl,-n -o "$here/elf.mp3" "$tmp/tiny.c"
chmod -x "$here/elf.mp3"
# MPEG audio (Layer III, format tag 0x0055) inside RIFF/WAVE.
ff -i "$tmp/sine.wav" -c:a libmp3lame -b:a 64k -f wav "$here/riff_wave_mp3.wav"

# Bases for the hand-made files.
lame --quiet -b 128 --resample 44.1 "$tmp/sine05.wav" "$tmp/cbr.mp3"
lame --quiet -V 2 --resample 44.1 "$tmp/late.wav" "$tmp/vbr.mp3"
lame --quiet -t -V 2 --resample 44.1 "$tmp/late.wav" "$here/vbr_without_xing.mp3"
lame --quiet -t -b 64 -m s --resample 44.1 "$tmp/sine.wav" "$tmp/stereo.mp3"
lame --quiet -t -b 64 -m j --resample 44.1 "$tmp/sine.wav" "$tmp/joint.mp3"
lame --quiet -t -b 64 --resample 22.05 "$tmp/sine22050.wav" "$tmp/mpeg2.mp3"
lame --quiet -t -b 128 --resample 44.1 "$tmp/sine.wav" "$tmp/cbr128.mp3"
lame --quiet -t -b 64 --resample 24 "$tmp/sine24000.wav" "$tmp/mpeg2_24000.mp3"
lame --quiet -b 128 --resample 44.1 "$tmp/sine6s.wav" "$tmp/cbr6s.mp3"
$py "$here/handmade.py" "$tmp" "$here"
