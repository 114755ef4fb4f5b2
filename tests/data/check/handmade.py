#!/usr/bin/python3
"""One small file per finding of the stream check, made from short lame files by hand:

    handmade.py SOURCE_FOLDER TARGET_FOLDER

SOURCE_FOLDER holds cbr.mp3 (lame -b 128, Info frame), vbr.mp3 (lame -V 2, Xing frame),
stereo.mp3 and joint.mp3 (lame -t -b 64, stereo and joint stereo, no Info frame), mpeg2.mp3
(lame -t -b 64 at 22050 Hz), cbr128.mp3 (lame -t -b 128), mpeg2_24000.mp3 (lame -t -b 64 at
24000 Hz) and cbr6s.mp3 (lame -b 128 of 6 s, Info frame and 231 audio frames). Frame offsets come from the headers (tests/data/stream/frames.py).
Where a file changes the Xing fields, the LAME tag's CRC-16 over the frame's first 190 bytes is
written anew, so that only the one thing is wrong that the file is for.
"""

import importlib.util
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stream"))
import frames  # noqa: E402

# The VBRI frame of the stream fixtures, from their maker (a module of the same name as this one).
_spec = importlib.util.spec_from_file_location(
    "stream_handmade", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stream", "handmade.py"))
handmade = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(handmade)

source, target = sys.argv[1:3]


def read(name):
    with open(os.path.join(source, name), "rb") as f:
        return bytearray(f.read())


def write(name, data):
    with open(os.path.join(target, name), "wb") as f:
        f.write(bytes(data))


def frame_offsets(data):
    return [pos for pos, _, _ in frames.walk(bytes(data))["frames"]]


# MPEG 1 stereo: the Xing tag at 36, its flags at 40, the frame count at 44, the byte count at 48,
# the LAME tag after TOC and quality at 156, its CRC at 190.
XING_FRAMES, XING_BYTES, LAME_CRC_AT = 44, 48, 190


def fix_lame_crc(data):
    struct.pack_into(">H", data, LAME_CRC_AT, frames.crc16_arc(bytes(data[:LAME_CRC_AT])))


cbr, vbr = read("cbr.mp3"), read("vbr.mp3")

# reservoir-underflow: the stream cut before its ninth frame, whose main_data_begin points back
# into frames that are gone.
write("cut_start.mp3", cbr[frame_offsets(cbr)[8]:])

# trailing-junk: 1000 bytes of text after the last frame.
write("trailing_junk.mp3", cbr + b"not a frame " * 83 + b"1234")

# info-frame-counts-itself: the Xing frame count one more than the audio frames.
data = bytearray(vbr)
count = struct.unpack_from(">I", data, XING_FRAMES)[0]
struct.pack_into(">I", data, XING_FRAMES, count + 1)
fix_lame_crc(data)
write("xing_counts_itself.mp3", data)

# No finding: a VBRI frame that counts itself among the frames, as Fraunhofer's encoder writes it,
# before the frames of vbr_without_xing.mp3 (made in the target folder before this script runs).
with open(os.path.join(target, "vbr_without_xing.mp3"), "rb") as f:
    audio = f.read()
write("vbri_counts_itself.mp3", handmade.vbri_frame(audio, counts_itself=True) + audio)

# info-bytes-mismatch: the Xing byte count 1000 short.
data = bytearray(vbr)
struct.pack_into(">I", data, XING_BYTES, struct.unpack_from(">I", data, XING_BYTES)[0] - 1000)
fix_lame_crc(data)
write("xing_bytes_short.mp3", data)

# lame-tag-crc-mismatch: the lowpass byte of the LAME tag changed, its CRC not.
data = bytearray(cbr)
data[156 + 10] ^= 0x01
write("lame_tag_crc_bad.mp3", data)

# stream-changes: a 22050 Hz MPEG 2 stream right after a 44100 Hz MPEG 1 one.
write("stream_change.mp3", read("stereo.mp3") + read("mpeg2.mp3"))

# stream-changes and trailing-junk: 500 bytes of junk after a 44100 Hz stream, then a 24000 Hz
# MPEG 2 stream to the end; the junk's bytes hold 0xFF now and then, but no frame header.
write("junk_before_other_stream.mp3",
      read("cbr128.mp3") + bytes((i * 97 + 13) % 256 for i in range(500)) + read("mpeg2_24000.mp3"))

# sync-loss, in runs of frames between bits of junk: 3 foreign bytes (the start of a packet header
# left in a dump) after every third frame, the Info frame counted, 77 times; mpg123 plays all 231
# audio frames.
PACKET = b"\x47\x40\x11"
data = read("cbr6s.mp3")
offsets = frame_offsets(data) + [len(data)]
out = bytearray()
for i in range(len(offsets) - 1):
    out += data[offsets[i]:offsets[i + 1]]
    if (i + 1) % 3 == 0 and i + 2 < len(offsets):
        out += PACKET
write("junk_every_third_frame.mp3", out)

# sync-loss: the same 3 bytes before the last frame of cbr.mp3, which then ends the file alone.
last = frame_offsets(cbr)[-1]
write("junk_before_last_frame.mp3", cbr[:last] + PACKET + cbr[last:])

# mode-changes: stereo frames, then joint-stereo frames of the same stream.
write("mode_changes.mp3", read("stereo.mp3") + read("joint.mp3"))
