#!/usr/bin/env bash
# Writes expected.tsv: per file in this folder, the command that made it (the table below) and what
# the independent tools read in it (oracle.py: ffprobe, mediainfo, mutagen, mp3val and the
# arithmetic walk of ../stream/frames.py). README.md says how each column is obtained.
#
# "frames" is ffprobe's packet count, unless mediainfo and the arithmetic walk agree on another
# (ffprobe skips TwoLAME's first frame when its mode differs from the next one's). "deserved"
# names the warnings a file earns, as an independent tool confirms them ("-": none); the test
# expects exactly those warnings and errors of the check.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export PYTHONDONTWRITEBYTECODE=1

# file, maker, deserved findings (tab-separated).
makers="$(cat <<'TABLE'
lame_8000_cbr16_mono.mp3	lame -b 16 -m m (8000 Hz; no room for an Info frame)	-
lame_8000_vbr6_mono.mp3	lame -V 6 -m m (8000 Hz)	-
lame_11025_vbr5_joint.mp3	lame -V 5 -m j (11025 Hz)	-
lame_11025_abr32_mono.mp3	lame --abr 32 -m m (11025 Hz)	-
lame_12000_abr40_joint.mp3	lame --abr 40 -m j (12000 Hz)	-
lame_16000_cbr32_mono_crc.mp3	lame -b 32 -m m -p (16000 Hz; no room for an Info frame)	-
lame_16000_vbr4_stereo.mp3	lame -V 4 -m s (16000 Hz)	-
lame_22050_vbr4_joint.mp3	lame -V 4 -m j (22050 Hz)	-
lame_22050_cbr64_dual.mp3	lame -b 64 -m d (22050 Hz)	-
lame_22050_vbr4_mono_noinfo.mp3	lame -V 4 -m m -t (22050 Hz)	vbr-without-info-frame
lame_24000_abr48_mono.mp3	lame --abr 48 -m m (24000 Hz)	-
lame_24000_cbr56_joint_crc.mp3	lame -b 56 -m j -p (24000 Hz; no room for an Info frame)	-
lame_32000_cbr96_dual.mp3	lame -b 96 -m d (32000 Hz)	-
lame_32000_vbr3_mono.mp3	lame -V 3 -m m (32000 Hz)	-
lame_44100_cbr128_joint.mp3	lame -b 128 -m j (44100 Hz)	-
lame_44100_cbr128_stereo_crc.mp3	lame -b 128 -m s -p (44100 Hz)	-
lame_44100_cbr128_nores.mp3	lame -b 128 -m j --nores (44100 Hz)	-
lame_44100_cbr128_noinfo.mp3	lame -b 128 -m j -t (44100 Hz)	-
lame_44100_cbr64_mono.mp3	lame -b 64 -m m (44100 Hz)	-
lame_44100_vbr2_joint_crc.mp3	lame -V 2 -m j -p (44100 Hz)	-
lame_44100_abr96_stereo.mp3	lame --abr 96 -m s --resample 44.1 (44100 Hz)	-
lame_48000_vbr0_joint.mp3	lame -V 0 -m j (48000 Hz)	-
lame_48000_cbr160_dual_crc.mp3	lame -b 160 -m d -p (48000 Hz)	-
lame_48000_abr64_mono_nores.mp3	lame --abr 64 -m m --nores (48000 Hz)	-
ffmpeg_lame_44100_mono_cbr64.mp3	ffmpeg -c:a libmp3lame -ac 1 -b:a 64k (44100 Hz, ID3v2.4)	-
ffmpeg_lame_44100_mono_vbr_q6.mp3	ffmpeg -c:a libmp3lame -ac 1 -q:a 6 (44100 Hz, ID3v2.4)	-
ffmpeg_lame_8000_mono_cbr16.mp3	ffmpeg -c:a libmp3lame -ac 1 -ar 8000 -b:a 16k (ID3v2.4)	-
ffmpeg_lame_22050_mono_cbr32.mp3	ffmpeg -c:a libmp3lame -ac 1 -b:a 32k (22050 Hz, ID3v2.4)	-
ffmpeg_lame_44100_mono_cbr64_noid3.mp3	ffmpeg -c:a libmp3lame -ac 1 -b:a 64k -id3v2_version 0 (44100 Hz)	-
ffmpeg_lame_44100_stereo_cbr128.mp3	ffmpeg -c:a libmp3lame -b:a 128k (44100 Hz, ID3v2.4)	-
ffmpeg_lame_44100_stereo_vbr_q2.mp3	ffmpeg -c:a libmp3lame -q:a 2 (44100 Hz, ID3v2.4)	-
ffmpeg_lame_22050_stereo_vbr_q4.mp3	ffmpeg -c:a libmp3lame -q:a 4 (22050 Hz, ID3v2.4)	-
ffmpeg_lame_8000_stereo_cbr24.mp3	ffmpeg -c:a libmp3lame -b:a 24k (8000 Hz, ID3v2.4)	-
ffmpeg_lame_44100_stereo_noxing.mp3	ffmpeg -c:a libmp3lame -b:a 128k -write_xing 0 (44100 Hz, ID3v2.4)	-
ffmpeg_mp2_44100_stereo_192.mp2	ffmpeg -c:a mp2 -b:a 192k -f mp2 (44100 Hz)	-
ffmpeg_mp2_24000_mono_48.mp2	ffmpeg -c:a mp2 -b:a 48k -f mp2 (24000 Hz, mono)	-
twolame_48000_joint_192.mp2	twolame -b 192 -m j (48000 Hz)	-
twolame_44100_stereo_128_crc.mp2	twolame -b 128 -m s -p (44100 Hz)	-
twolame_32000_mono_64.mp2	twolame -b 64 -m m (32000 Hz)	-
twolame_22050_mono_48_crc.mp2	twolame -b 48 -m m -p (22050 Hz)	-
vbri_crc_audio.mp3	vbri.py: VBRI frame without CRC before lame -V 4 -m j -p -t (44100 Hz)	-
TABLE
)"

{
    printf 'file\tmaker\tversion\tlayer\trate\tframes\tinfo\tinfo_frames\tdelay\tpadding\tfirst_frame\tduration\tdeserved\tpackets\tread_frames\tmi_frames\twalk_frames\todd\n'
    while IFS=$'\t' read -r file maker deserved; do
        /usr/bin/python3 "$here/oracle.py" "$here/$file" |
            while IFS=$'\t' read -r _ version layer rate packets read_frames mi_frames walk_frames info info_frames \
                delay padding first_frame duration odd; do
                frames=$packets
                if [ "$mi_frames" != "$packets" ] && [ "$mi_frames" = "$walk_frames" ]; then
                    frames=$mi_frames
                fi
                printf '%s\t' "$file" "$maker" "$version" "$layer" "$rate" "$frames" "$info" "$info_frames" "$delay" \
                    "$padding" "$first_frame" "$duration" "$deserved" "$packets" "$read_frames" "$mi_frames" \
                    "$walk_frames"
                printf '%s\n' "$odd"
            done
    done <<<"$makers"
} >"$here/expected.tsv"

# Every file has its row.
for file in "$here"/*.mp[23]; do
    grep -q "^$(basename "$file")	" "$here/expected.tsv" || { echo "no maker for $file" >&2; exit 1; }
done
