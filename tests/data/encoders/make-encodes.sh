#!/usr/bin/env bash
# Makes every file in this folder again: short encodings (0.3 to 0.6 s of fixed lavfi tones) by
# LAME, FFmpeg (libmp3lame and its own mp2 encoder) and TwoLAME, across the nine sampling rates of
# Layer III, CBR, VBR and ABR, mono, stereo, joint stereo and dual channel, with and without CRCs,
# Info frames and ID3v2 tags, and one hand-made file (vbri_crc_audio.mp3). Then
# make-expected.sh writes expected.tsv from what the independent tools read in them.
#
# Made on Debian 12 with LAME 3.100, TwoLAME 0.4.0 and FFmpeg 5.1.9 (libmp3lame 3.100); with the
# same versions it gives the same bytes: the sources are fixed tones, and FFmpeg writes its own
# version ("Lavf59.27.100", "Lavc59.37") into its tags, nothing that changes from run to run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
py=/usr/bin/python3
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

ff() { ffmpeg -nostdin -v error -y "$@"; }

# The sources: a 440 Hz tone left and a 660 Hz tone right (so that joint stereo has a side
# channel), and one mono tone, at each sampling rate: 0.5 s, 0.6 s at 8000 Hz.
for rate in 8000 11025 12000 16000 22050 24000 32000 44100 48000; do
    seconds=0.5
    [ "$rate" = 8000 ] && seconds=0.6
    ff -f lavfi -i "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t)':s=$rate:d=$seconds" \
        -c:a pcm_s16le "$tmp/stereo$rate.wav"
    ff -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=$seconds" -c:a pcm_s16le "$tmp/mono$rate.wav"
done

rm -f "$here"/*.mp3 "$here"/*.mp2
l() { lame --quiet --noreplaygain "$@"; }

# LAME: each rate once or more, CBR, VBR (-V) and ABR, all four modes.
l -b 16 -m m "$tmp/mono8000.wav" "$here/lame_8000_cbr16_mono.mp3"
l -V 6 -m m "$tmp/mono8000.wav" "$here/lame_8000_vbr6_mono.mp3"
l -V 5 -m j "$tmp/stereo11025.wav" "$here/lame_11025_vbr5_joint.mp3"
l --abr 32 -m m "$tmp/mono11025.wav" "$here/lame_11025_abr32_mono.mp3"
l --abr 40 -m j "$tmp/stereo12000.wav" "$here/lame_12000_abr40_joint.mp3"
l -b 32 -m m -p "$tmp/mono16000.wav" "$here/lame_16000_cbr32_mono_crc.mp3"
l -V 4 -m s "$tmp/stereo16000.wav" "$here/lame_16000_vbr4_stereo.mp3"
l -V 4 -m j "$tmp/stereo22050.wav" "$here/lame_22050_vbr4_joint.mp3"
l -b 64 -m d "$tmp/stereo22050.wav" "$here/lame_22050_cbr64_dual.mp3"
l --abr 48 -m m "$tmp/mono24000.wav" "$here/lame_24000_abr48_mono.mp3"
l -b 56 -m j -p "$tmp/stereo24000.wav" "$here/lame_24000_cbr56_joint_crc.mp3"
l -b 96 -m d "$tmp/stereo32000.wav" "$here/lame_32000_cbr96_dual.mp3"
l -V 3 -m m "$tmp/mono32000.wav" "$here/lame_32000_vbr3_mono.mp3"
l -b 128 -m j "$tmp/stereo44100.wav" "$here/lame_44100_cbr128_joint.mp3"
l -b 128 -m s -p "$tmp/stereo44100.wav" "$here/lame_44100_cbr128_stereo_crc.mp3"
l -b 128 -m j --nores "$tmp/stereo44100.wav" "$here/lame_44100_cbr128_nores.mp3"
l -b 128 -m j -t "$tmp/stereo44100.wav" "$here/lame_44100_cbr128_noinfo.mp3"
l -b 64 -m m "$tmp/mono44100.wav" "$here/lame_44100_cbr64_mono.mp3"
l -V 2 -m j -p "$tmp/stereo44100.wav" "$here/lame_44100_vbr2_joint_crc.mp3"
l --abr 96 -m s --resample 44.1 "$tmp/stereo44100.wav" "$here/lame_44100_abr96_stereo.mp3"
l -V 0 -m j "$tmp/stereo48000.wav" "$here/lame_48000_vbr0_joint.mp3"
l -b 160 -m d -p "$tmp/stereo48000.wav" "$here/lame_48000_cbr160_dual_crc.mp3"
l --abr 64 -m m --nores "$tmp/mono48000.wav" "$here/lame_48000_abr64_mono_nores.mp3"
l -V 4 -m m -t "$tmp/mono22050.wav" "$here/lame_22050_vbr4_mono_noinfo.mp3"

# FFmpeg with libmp3lame. Its mp3 muxer writes an ID3v2.4 tag (45 bytes with:
# a TSSE frame without the version) and its own Info/Xing frame, at the smallest bitrate that
# holds the tag and without the "original" bit of LAME's audio frames.
fl() { ff -i "$1" -c:a libmp3lame "${@:3}" "$here/$2"; }
fl "$tmp/mono44100.wav" ffmpeg_lame_44100_mono_cbr64.mp3 -ac 1 -b:a 64k
fl "$tmp/mono44100.wav" ffmpeg_lame_44100_mono_vbr_q6.mp3 -ac 1 -q:a 6
fl "$tmp/mono44100.wav" ffmpeg_lame_8000_mono_cbr16.mp3 -ac 1 -ar 8000 -b:a 16k
fl "$tmp/mono22050.wav" ffmpeg_lame_22050_mono_cbr32.mp3 -ac 1 -b:a 32k
fl "$tmp/mono44100.wav" ffmpeg_lame_44100_mono_cbr64_noid3.mp3 -ac 1 -b:a 64k -id3v2_version 0
fl "$tmp/stereo44100.wav" ffmpeg_lame_44100_stereo_cbr128.mp3 -b:a 128k
fl "$tmp/stereo44100.wav" ffmpeg_lame_44100_stereo_vbr_q2.mp3 -q:a 2
fl "$tmp/stereo22050.wav" ffmpeg_lame_22050_stereo_vbr_q4.mp3 -q:a 4
fl "$tmp/stereo8000.wav" ffmpeg_lame_8000_stereo_cbr24.mp3 -b:a 24k
fl "$tmp/stereo44100.wav" ffmpeg_lame_44100_stereo_noxing.mp3 -b:a 128k -write_xing 0

# FFmpeg's own Layer II encoder (raw mp2: no tag, no info frame).
ff -i "$tmp/stereo44100.wav" -c:a mp2 -b:a 192k -f mp2 "$here/ffmpeg_mp2_44100_stereo_192.mp2"
ff -i "$tmp/mono24000.wav" -c:a mp2 -b:a 48k -f mp2 "$here/ffmpeg_mp2_24000_mono_48.mp2"

# TwoLAME, with and without CRC (-p).
twolame --quiet -b 192 -m j "$tmp/stereo48000.wav" "$here/twolame_48000_joint_192.mp2"
twolame --quiet -b 128 -m s -p "$tmp/stereo44100.wav" "$here/twolame_44100_stereo_128_crc.mp2"
twolame --quiet -b 64 -m m "$tmp/mono32000.wav" "$here/twolame_32000_mono_64.mp2"
twolame --quiet -b 48 -m m -p "$tmp/mono22050.wav" "$here/twolame_22050_mono_48_crc.mp2"

# A Fraunhofer VBRI frame without CRC in front of LAME's CRC-protected VBR frames (no Info frame).
l -V 4 -m j -p -t "$tmp/stereo44100.wav" "$tmp/crc_vbr.mp3"
$py "$here/vbri.py" "$tmp/crc_vbr.mp3" "$here/vbri_crc_audio.mp3"

"$here/make-expected.sh"
