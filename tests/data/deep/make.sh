#!/usr/bin/env bash
# Makes the fixtures of this folder from generated sound: a pink-noise channel and a channel of
# tone bursts (their attacks make lame switch to short blocks), 0.5 s at each sampling rate.
# Needs lame 3.100, twolame 0.4.0 and ffmpeg 5.1 (Debian 12: apt-get install lame twolame ffmpeg).
# The files depend on those versions; the tests only need that the encoders wrote them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

source() { # rate seconds -> $work/src_RATE.wav
    ffmpeg -v error -y -f lavfi -i "anoisesrc=c=pink:r=$1:a=0.25:seed=7:d=$2" \
        -f lavfi -i "aevalsrc='0.7*sin(2*PI*440*t)*lt(mod(t\,0.19)\,0.03)':s=$1:d=$2" \
        -filter_complex '[0][1]amerge=inputs=2' -ac 2 -c:a pcm_s16le "$work/src_$1.wav"
}
for rate in 8000 11025 12000 16000 22050 24000 32000 44100 48000; do source "$rate" 0.5; done

# Layer III: lame CBR, VBR and ABR, every channel mode, every sampling rate, without the bit
# reservoir and with CRCs; ffmpeg's libmp3lame.
lame3() { # name rate options...
    local name=$1 rate=$2
    shift 2
    lame --quiet --noreplaygain "$@" "$work/src_$rate.wav" "$here/$name.mp3"
}
lame3 l3_44100_cbr128_joint 44100 -b 128 -m j
lame3 l3_44100_cbr320_stereo 44100 -b 320 -m s
lame3 l3_48000_vbr2_stereo 48000 -V 2 -m s
lame3 l3_32000_abr96_dual 32000 --abr 96 -m d
lame3 l3_44100_cbr64_mono 44100 -b 64 -m m
lame3 l3_44100_cbr128_nores 44100 -b 128 -m j --nores
lame3 l3_44100_cbr160_crc 44100 -b 160 -m s -p
lame3 l3_24000_vbr5_joint 24000 -V 5 -m j
lame3 l3_22050_cbr32_mono 22050 -b 32 -m m
lame3 l3_16000_abr40_stereo 16000 --abr 40 -m s
lame3 l3_12000_cbr24_joint 12000 -b 24 -m j
lame3 l3_11025_vbr7_mono 11025 -V 7 -m m
lame3 l3_8000_cbr16_dual 8000 -b 16 -m d -p
ffmpeg -v error -y -i "$work/src_44100.wav" -c:a libmp3lame -b:a 96k -id3v2_version 0 "$here/l3_44100_ffmpeg96_joint.mp3"
# The lame file with three granules ending one, two and three bits into their last count1 code.
python3 "$here/count1_past_end.py" "$here/l3_44100_cbr128_joint.mp3" "$here/l3_44100_count1_past_end.mp3" 1:1 2:2 8:3
# libshine, a fixed-point encoder: no reservoir, no scale factors, long blocks only.
ffmpeg -v error -y -i "$work/src_16000.wav" -ac 1 -c:a libshine -b:a 64k -id3v2_version 0 "$here/l3_16000_shine64_mono.mp3"
ffmpeg -v error -y -i "$work/src_22050.wav" -c:a libshine -b:a 128k -id3v2_version 0 "$here/l3_22050_shine128_stereo.mp3"

# Layer II with CRCs: twolame -p, every channel mode, each of the allocation tables (B.2a to B.2d
# and the one of the lower sampling rates), free format.
twolame2() { # name rate options...
    local name=$1 rate=$2
    shift 2
    twolame --quiet -p "$@" "$work/src_$rate.wav" "$here/$name.mp2"
}
twolame2 l2_44100_192_stereo_crc 44100 -b 192 -m s   # 96 kbit/s per channel: B.2b
twolame2 l2_44100_128_joint_crc 44100 -b 128 -m j    # 64: B.2a
twolame2 l2_48000_64_dual_crc 48000 -b 64 -m d       # 32: B.2c
twolame2 l2_32000_64_stereo_crc 32000 -b 64 -m s     # 32: B.2d
twolame2 l2_32000_48_mono_crc 32000 -b 48 -m m -a    # 48: B.2d
twolame2 l2_44100_48_mono_crc 44100 -b 48 -m m -a    # 48: B.2c
twolame2 l2_48000_160_mono_crc 48000 -b 160 -m m -a  # 160: B.2a
twolame2 l2_32000_384_joint_crc 32000 -b 384 -m j    # 192: B.2b
twolame2 l2_24000_64_mono_crc 24000 -b 64 -m m -a    # MPEG 2
twolame2 l2_22050_96_joint_crc 22050 -b 96 -m j
twolame2 l2_16000_32_stereo_crc 16000 -b 32 -m s
twolame2 l2_44100_free_stereo_crc 44100 -b 200 -m s --freeformat

# Layer I with CRCs: no encoder at hand writes Layer I, so layer1.py makes the frames (random
# allocations, scale factors and samples; its own bit-by-bit CRC).
python3 "$here/layer1.py" "$here/l1_44100_192_stereo_crc.mp1" stereo
python3 "$here/layer1.py" "$here/l1_44100_192_dual_crc.mp1" dual
python3 "$here/layer1.py" "$here/l1_44100_192_mono_crc.mp1" mono
