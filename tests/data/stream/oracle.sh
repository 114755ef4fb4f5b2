#!/usr/bin/env bash
# Prints, for each named stream fixture (default: every file in this folder and the older ones in
# tests/data), what the independent tools say about it, for a reader who wants to check the
# expected values in tests/analysis/StreamProbeFilesTest.cpp. Not run by the tests. Needs ffprobe
# (FFmpeg), mediainfo and Debian's python3-mutagen.
#
# For each file:
#   ffprobe    decoded frames (-count_frames), packets, the first packet's position, every gap
#              between one packet's end and the next one's position (a sync loss) as
#              "gap at OFFSET: BYTES", and the last packet's end
#   mediainfo  the audio stream's fields, and from its trace (--Details=1) the top-level blocks
#              (offsets in hexadecimal): tags with their sizes, the info frame, "Synchronisation
#              lost", "Partial frame", and the LAME tag's "Encoder delays" (delay << 12 | padding)
#   mutagen    where it finds the first frame, its length (which takes the LAME tag's delay and
#              padding off), bitrate, mode and encoder, the Xing/Info or VBRI fields and the LAME
#              header as mutagen reads them, and the tags its readers find
#   frames.py  the walk by the format's arithmetic (see frames.py)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
py=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1 # no __pycache__ among the fixtures
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT

if [ $# -eq 0 ]; then
    set -- "$here"/*.mp[123] "$here"/../*.mp[23] "$here"/../cli/*.mp3
fi

for file in "$@"; do
    echo "=================== $(basename "$file") ($(stat -c %s "$file") bytes)"

    ffprobe -v error -count_frames -show_entries stream=codec_name,sample_rate,channels,nb_read_frames,duration \
        -show_entries packet=pos,size:packet_side_data=skip_samples,discard_padding -of json "$file" \
        2>"$errors" | $py -c '
import json, sys
sys.path.insert(0, sys.argv[1])
from frames import header
probe = json.load(sys.stdin)
errors = open(sys.argv[3]).read().split("\n")
if not probe.get("streams"):
    print("ffprobe:   fails:", errors[0])
    sys.exit()
s = probe["streams"][0]
packets = probe.get("packets", [])
spans = [(int(p["pos"]), int(p["size"])) for p in packets]
print("ffprobe:   %s %s Hz %s ch, nb_read_frames=%s, %d packets, first at %s, duration %s" % (
    s.get("codec_name"), s.get("sample_rate"), s.get("channels"), s.get("nb_read_frames"), len(spans),
    spans[0][0] if spans else "-", s.get("duration")))
if any(errors):
    print("ffprobe:   %d error lines, first: %s" % (len([e for e in errors if e]), errors[0]))
data = open(sys.argv[2], "rb").read()
for (p, n), (q, _) in zip(spans, spans[1:]):
    if q != p + n:
        print("ffprobe:   gap at %d: %d" % (p + n, q - p - n))
for p, n in spans:
    h = header(data, p)
    if not h or h.get("length", n) != n:
        # A packet that holds more than one frame: bytes the parser kept before the frame at its end.
        frame = next((i for i in range(p, p + n) if header(data, i) and header(data, i).get("length") == p + n - i), None)
        print("ffprobe:   packet at %d, %d bytes: %s" % (p, n, "frame at %d, %d bytes before it" % (frame, frame - p)
                                                            if frame is not None else "no whole frame in it"))
if spans:
    print("ffprobe:   end %d" % (spans[-1][0] + spans[-1][1]))
side = [d for p in packets[:1] + packets[-1:] for d in p.get("side_data_list", [])]
skip = [int(d["skip_samples"]) for d in side if int(d.get("skip_samples", 0))]
pad = [int(d["discard_padding"]) for d in side if int(d.get("discard_padding", 0))]
if skip or pad:
    print("ffprobe:   skip_samples %s at the start, discard_padding %s at the end (LAME delay and padding, each "
          "with the 529 samples of decoder delay: delay = skip - 529, padding = discard + 529)" % (skip, pad))
' "$here" "$file" "$errors"

    mediainfo --Inform="Audio;mediainfo: %Format% %Format_Version% %Format_Profile%, %SamplingRate% Hz, %Channel(s)% ch, %Format_Settings_Mode%, \
%BitRate_Mode% %BitRate% b/s (min %BitRate_Minimum%, max %BitRate_Maximum%), %FrameCount% frames, \
%Duration% ms, stream %StreamSize% bytes, library %Encoded_Library%, settings %Encoded_Library_Settings%" "$file"
    mediainfo --Details=1 "$file" | grep -E "^[0-9A-F]+ [^ -]|Encoder delays|Lowpass filter" |
        grep -v -E "frame - Frame [0-9]+ - [0-9]+ \(" | sed 's/^/mediainfo: /; s/  */ /g'

    $py - "$file" <<'PYTHON'
import sys
import mutagen.apev2
import mutagen.id3
import mutagen.mp3
from mutagen.id3._id3v1 import find_id3v1
from mutagen.mp3._util import VBRIHeader, XingHeader

name = sys.argv[1]
with open(name, "rb") as f:
    try:
        info = mutagen.mp3.MPEGInfo(f)
        print("mutagen:   first frame at %d, length %.6f s, bitrate %d, %s, encoder %r, Layer %d, %d Hz" % (
            info.frame_offset, info.length, info.bitrate, info.bitrate_mode, info.encoder_info, info.layer,
            info.sample_rate))
        if info.layer == 3:
            f.seek(info.frame_offset + XingHeader.get_offset(info))
            try:
                xing = XingHeader(f)
                print("mutagen:   %s frames %d, bytes %d, quality %d, LAME version %r" % (
                    "Info" if xing.is_info else "Xing", xing.frames, xing.bytes, xing.vbr_scale,
                    xing.lame_version_desc))
                lame = xing.lame_header
                if lame:
                    print("mutagen:   LAME vbr_method %d, lowpass_filter %d, encoder_delay_start %d, "
                          "encoder_padding_end %d" % (lame.vbr_method, lame.lowpass_filter,
                                                      lame.encoder_delay_start, lame.encoder_padding_end))
            except Exception:
                f.seek(info.frame_offset + VBRIHeader.get_offset(info))
                try:
                    vbri = VBRIHeader(f)
                    print("mutagen:   VBRI frames %d, bytes %d, quality %d, %d TOC entries" % (
                        vbri.frames, vbri.bytes, vbri.quality, len(vbri.toc)))
                except Exception:
                    pass
    except Exception as e:  # mutagen's own errors, and its assertions on odd files
        print("mutagen:   MP3 fails: %r" % e)
    try:
        tag = mutagen.id3.ID3(name)
        if tag.version[0] == 2:
            print("mutagen:   ID3v2.%d, %d bytes" % (tag.version[1], tag.size))
    except Exception as e:
        print("mutagen:   no ID3v2 (%s)" % type(e).__name__)
    frames, offset = find_id3v1(f)
    if frames is not None:
        print("mutagen:   ID3v1 at %d from the end" % offset)
    f.seek(0)
    ape = mutagen.apev2._APEv2Data(f)
    if ape.start is not None:
        print("mutagen:   APE at %d, %d bytes" % (ape.start, ape.end - ape.start))
PYTHON
    case "$file" in
    *free*)
        # No other reader takes free format: LAME's own decoder gives the samples it decodes.
        samples=$(lame --quiet --decode -t "$file" - | wc -c)
        echo "lame:      --decode gives $samples bytes of 16-bit PCM"
        ;;
    esac
    "$here/frames.py" "$file" | tail -n +2 | sed 's/^/frames.py: /'
done
