#!/usr/bin/python3
"""What the independent tools read in MPEG audio files, one tab-separated row per file:

    oracle.py [--header] FILE...

Shares no code with the C++ walk. The columns, and where each comes from:

    version       mediainfo's Format_Version ("Version 1" -> "MPEG 1", "Version 2.5" -> "MPEG 2.5")
    layer         mediainfo's Format_Profile ("Layer 3" -> 3)
    rate          ffprobe's sample_rate (Hz)
    frames        ffprobe's packets (-count_packets: nb_read_packets): one per whole audio frame;
                  ffprobe makes no packet of a Xing/Info/VBRI frame
    read_frames   ffprobe -count_frames: nb_read_frames, the decoded frames after the gapless trim
                  (one fewer than the packets for MPEG 2/2.5 Layer III with a LAME tag: the start
                  trim swallows the whole first 576-sample frame)
    mi_frames     mediainfo's FrameCount
    walk_frames   the audio frames of tests/data/stream/frames.py, the walk by the format's
                  arithmetic alone (the tie-breaker where ffprobe and mediainfo differ)
    info          mutagen's XingHeader ("Xing"/"Info", from is_info) read at the first frame's
                  offset + 4 + side information, else its VBRIHeader 32 bytes after the header;
                  "none" where neither reads
    info_frames   that tag's frame count ("-" without a tag)
    delay         the LAME tag's encoder delay: mutagen's LAMEHeader.encoder_delay_start where the
                  tag names "LAME", else ffprobe's skip_samples on the first packet less the
                  decoder's 529 samples (FFmpeg's tag names "Lavc..."); "-" where neither gives it
    padding       likewise encoder_padding_end, or ffprobe's discard_padding on the last packet
                  plus 529
    first_frame   mutagen's MPEGInfo.frame_offset: the first frame header, the info frame's where
                  there is one
    duration      ffprobe's stream duration (s)
    odd           what ffprobe (-v error lines), mediainfo (--Details=1 trace: "Synchronisation
                  lost", "Partial frame", "Junk", "Padding") and mp3val (WARNING lines) find wrong,
                  "; "-separated, or "-"
"""

import json
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ among the fixtures
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stream"))
from frames import walk  # noqa: E402

COLUMNS = ["version", "layer", "rate", "frames", "read_frames", "mi_frames", "walk_frames", "info", "info_frames", "delay",
           "padding", "first_frame", "duration", "odd"]
DECODER_DELAY = 529  # samples the mp3 decoder adds; ffprobe's skip_samples is LAME's delay + 529


def run(args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace")


def ffprobe(name):
    out = run(["ffprobe", "-v", "error", "-count_frames", "-count_packets", "-show_entries",
               "stream=codec_name,sample_rate,nb_read_frames,nb_read_packets,duration",
               "-show_entries", "packet=pos:packet_side_data=skip_samples,discard_padding", "-of", "json", name])
    probe = json.loads(out.stdout or "{}")
    errors = [line.strip() for line in out.stderr.splitlines() if line.strip()]
    return probe, errors


def mediainfo(name):
    out = json.loads(run(["mediainfo", "--Output=JSON", name]).stdout or "{}")
    tracks = (out.get("media") or {}).get("track", [])
    audio = next((t for t in tracks if t.get("@type") == "Audio"), {})
    trace = run(["mediainfo", "--Details=1", name]).stdout
    # Only the top-level blocks of the trace ("0000001D Junk (...)"): inside an info frame the
    # trace calls the side information "Junk" too.
    odd = sorted({m.group(1) for m in re.finditer(r"(?m)^[0-9A-F]+ (Synchronisation lost|Partial frame \(\d+ bytes\)|"
                                                 r"Junk.*|Padding \(\d+ bytes\))", trace)})
    return audio, odd


def mp3val(name):
    out = run(["mp3val", name]).stdout
    # Its complaints that a file has no tag, or is Layer II, say nothing about the stream.
    harmless = ("No supported tags in the file", "Non-layer-III frame encountered")
    warnings = {re.sub(r"^WARNING: .*?: ", "", line, count=1).strip() for line in out.splitlines()
                if line.startswith("WARNING")}
    return sorted(w for w in warnings if not w.startswith(harmless))


def mutagen_view(name):
    """(first frame offset, tag type, tag frames, LAME delay, LAME padding) as mutagen reads them."""
    import mutagen.mp3
    from mutagen.mp3._util import VBRIHeader, XingHeader

    with open(name, "rb") as f:
        try:
            info = mutagen.mp3.MPEGInfo(f)
        except Exception:
            return None, "none", None, None, None
        if info.layer != 3:
            return info.frame_offset, "none", None, None, None
        f.seek(info.frame_offset + XingHeader.get_offset(info))
        try:
            xing = XingHeader(f)
            lame = xing.lame_header
            return (info.frame_offset, "Info" if xing.is_info else "Xing", xing.frames,
                    lame.encoder_delay_start if lame else None, lame.encoder_padding_end if lame else None)
        except Exception:
            pass
        f.seek(info.frame_offset + VBRIHeader.get_offset(info))
        try:
            vbri = VBRIHeader(f)
            return info.frame_offset, "VBRI", vbri.frames, None, None
        except Exception:
            return info.frame_offset, "none", None, None, None


def walked_frames(name):
    with open(name, "rb") as f:
        try:
            return len(walk(f.read())["audio"])
        except Exception:  # its assertions on files it cannot walk
            return None


def text(value):
    return "-" if value is None else str(value)


def measure(name):
    probe, ff_errors = ffprobe(name)
    stream = (probe.get("streams") or [{}])[0]
    packets = probe.get("packets", [])
    audio, mi_odd = mediainfo(name)
    first, info, info_frames, delay, padding = mutagen_view(name)

    if delay is None and packets:
        skip = [int(d.get("skip_samples", 0)) for d in packets[0].get("side_data_list", [])]
        discard = [int(d.get("discard_padding", 0)) for d in packets[-1].get("side_data_list", [])]
        if skip and skip[0]:
            delay = skip[0] - DECODER_DELAY
            padding = (discard[0] if discard else 0) + DECODER_DELAY

    version = audio.get("Format_Version")
    version = "MPEG " + version.replace("Version ", "") if version else None
    layer = (audio.get("Format_Profile") or "").replace("Layer ", "") or None
    odd = ["ffprobe: " + e for e in ff_errors[:3]] + ["mediainfo: " + o for o in mi_odd] + \
          ["mp3val: " + w for w in mp3val(name)]
    return {
        "version": version,
        "layer": layer,
        "rate": stream.get("sample_rate"),
        "frames": stream.get("nb_read_packets"),
        "read_frames": stream.get("nb_read_frames"),
        "mi_frames": audio.get("FrameCount"),
        "walk_frames": walked_frames(name),
        "info": info,
        "info_frames": info_frames,
        "delay": delay,
        "padding": padding,
        "first_frame": first,
        "duration": stream.get("duration"),
        "odd": "; ".join(odd).replace("\t", " ") if odd else None,
    }


def main():
    args = sys.argv[1:]
    if args[:1] == ["--header"]:
        print("\t".join(["file"] + COLUMNS))
        args = args[1:]
    for name in args:
        row = measure(name)
        print("\t".join([os.path.basename(name)] + [text(row[c]) for c in COLUMNS]))


if __name__ == "__main__":
    main()
