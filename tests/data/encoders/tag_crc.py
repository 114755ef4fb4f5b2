#!/usr/bin/python3
"""Prints, for each file whose first frame holds a Xing/Info tag with a LAME-style extension, the
extension's stored CRC-16 and the two ways encoders compute it:

    tag_crc.py FILE...

    lame    CRC-16/ARC of the frame's bytes before the CRC field (LAME: 190 bytes where the Xing
            tag stands at 36, 175 at 21, 167 at 13)
    ffmpeg  CRC-16/ARC of the first 190 bytes with the CRC field zeroed, zero bytes past the end of
            a frame shorter than that (what FFmpeg 5.1's mp3 muxer writes: the same as LAME's where
            the field is at 190, another value wherever the Xing tag stands at 21 or 13)

The CRC field is the last two bytes of the 36-byte extension that follows the Xing tag's 120
bytes (tag name, flags, frames, bytes, 100-byte TOC, quality).
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stream"))
from frames import header  # noqa: E402


def crc16arc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def first_frame(data):
    pos = 0
    if data[:3] == b"ID3":
        pos = 10 + (data[6] << 21 | data[7] << 14 | data[8] << 7 | data[9])
    return pos, header(data, pos)


for name in sys.argv[1:]:
    data = open(name, "rb").read()
    pos, h = first_frame(data)
    if not h or h["layer"] != 3:
        continue
    frame = data[pos:pos + h["length"]]
    for xing in (13, 21, 36):
        if frame[xing:xing + 4] in (b"Xing", b"Info"):
            break
    else:
        continue
    at = xing + 120 + 34
    if at + 2 > len(frame):
        continue
    stored = int.from_bytes(frame[at:at + 2], "big")
    zeroed = bytearray(frame[:190].ljust(190, b"\0"))
    if at < 190:
        zeroed[at:at + 2] = b"\0\0"
    lame, ffmpeg = crc16arc(frame[:at]), crc16arc(zeroed)
    print("%s: %s at %d, %s tag CRC field at %d: stored %04X, lame rule %04X%s, ffmpeg rule %04X%s" % (
        os.path.basename(name), frame[xing:xing + 4].decode(), xing, frame[xing + 120:xing + 129].decode("latin-1"),
        at, stored, lame, " (match)" if lame == stored else "", ffmpeg, " (match)" if ffmpeg == stored else ""))
