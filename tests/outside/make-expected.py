#!/usr/bin/python3
"""Writes expected.tsv for the outside files: what the independent tools read in each, and the
verdict the check owes it.

    make-expected.py CACHE_DIR > expected.tsv

CACHE_DIR is the folder fetch.sh filled (CACHE_DIR/files/PACKAGE/PATH). The tools' columns come
from tests/data/encoders/oracle.py (ffprobe, mediainfo, mutagen, mp3val, the arithmetic walk);
README.md says how each column is obtained and how the verdicts were decided.
"""

import hashlib
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "encoders"))
import oracle  # noqa: E402

COLUMNS = ["package", "path", "size", "sha256", "format", "version", "layer", "rate", "frames", "duration", "info",
           "info_frames", "delay", "padding", "first_frame", "packets", "read_frames", "mi_frames", "walk_frames",
           "odd", "verdict", "reason"]

# Files whose tools' complaints were looked at one by one, and what they come to.
REVIEWED = {
    "scratch/usr/share/scratch/Media/Sounds/Music Loops/Eggs.mp3":
        ("ok", "two ID3v2 tags (2.3 of 4096 bytes, 2.4 of 38 at 4096; mediainfo's trace lists both); mp3val takes "
               "the second for a stream error"),
    "libglyr-doc/usr/share/doc/libglyr-doc/examples/musictree_dir/artist/album/file.mp3":
        ("errors", "no-audio: 21 bytes of text, 'This is no real mp3.'; ffprobe fails, mediainfo: unknown format"),
    "videotrans/usr/share/videotrans/silence.mp2":
        ("warnings", "trailing-junk: one Layer II frame (FF FC B4 00: 224 kbit/s, 48 kHz, CRC, 672 bytes) that "
                     "mpg123 decodes ('a one-frame stream'), then one zero byte (mp3val: garbage at the end); "
                     "ffprobe fails (no second header), mediainfo finds no format"),
    "vonsh/usr/share/games/vonsh/idle_tune.mp3":
        ("ok", "info-frame-counts-itself (info): Xing count 1712 (mutagen, mediainfo) for 1711 audio frames "
               "(ffprobe packets, arithmetic walk)"),
}


def ffprobe_format(name):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=format_name:stream=codec_name", "-of",
                          "json", name], capture_output=True, text=True)
    probe = json.loads(out.stdout or "{}")
    streams = probe.get("streams") or [{}]
    return "%s/%s" % ((probe.get("format") or {}).get("format_name", "-"), streams[0].get("codec_name", "-"))


# Audio frames where ffprobe's count does not hold (see REVIEWED).
FRAMES = {
    "libglyr-doc/usr/share/doc/libglyr-doc/examples/musictree_dir/artist/album/file.mp3": 0,
    "videotrans/usr/share/videotrans/silence.mp2": 1,  # mpg123 -t -v: one frame decoded
}


def verdict(relative, fmt, row, frames):
    """The verdict the check owes the file, and why, from the tools' findings."""
    if relative in REVIEWED:
        return REVIEWED[relative]
    odd = row["odd"] or ""
    if fmt.startswith("-/"):
        sys.exit("ffprobe cannot read %s: look at it and add it to REVIEWED" % relative)
    if not fmt.startswith("mp3/"):
        return "errors", "not-mpeg-audio: ffprobe reads %s; mp3val: %s" % (fmt, odd)
    if "VBR detected, but no VBR header" in odd:
        return "warnings", "vbr-without-info-frame: mp3val finds VBR without a VBR header"
    if any(word in odd for word in ("Synchronisation lost", "Partial frame", "Garbage", "resynchronized",
                                    "ffprobe:")):
        return "errors", "tools report a defect: " + odd
    if "Too few MPEG frames" in odd:
        return "ok", "%s audio frames: mp3val's 'too few MPEG frames' is about the length only" % frames
    return "ok", "-"


def measure(cache, relative):
    name = os.path.join(cache, "files", relative)
    data = open(name, "rb").read()
    row = oracle.measure(name)
    fmt = ffprobe_format(name)
    frames = row["frames"]
    if row["mi_frames"] != frames and row["mi_frames"] == str(row["walk_frames"]):
        frames = row["mi_frames"]
    if not fmt.startswith("mp3/"):
        frames = 0  # not MPEG audio: no frame to count
    frames = FRAMES.get(relative, frames)
    package, path = relative.split("/", 1)
    result = dict(row, package=package, path="/" + path, size=len(data), sha256=hashlib.sha256(data).hexdigest(),
                  format=fmt, frames=frames, packets=row["frames"])
    result["verdict"], result["reason"] = verdict(relative, fmt, row, frames)
    return result


def main():
    cache = sys.argv[1]
    root = os.path.join(cache, "files")
    files = sorted(os.path.relpath(os.path.join(folder, f), root) for folder, _, names in os.walk(root)
                   for f in names if f.endswith((".mp3", ".mp2")))
    print("\t".join(COLUMNS))
    for relative in files:
        row = measure(cache, relative)
        print("\t".join(oracle.text(row[c]).replace("\t", " ") for c in COLUMNS))


if __name__ == "__main__":
    main()
