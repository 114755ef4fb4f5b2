#!/usr/bin/python3
"""Puts a Fraunhofer VBRI frame in front of a stream of Layer III frames:

    vbri.py AUDIO OUT

AUDIO is a file of MPEG 1 Layer III frames at 44100 Hz from offset 0 and nothing else (LAME with
-t); here LAME's CRC-protected VBR frames (-p). The VBRI frame is a silent 128 kbit/s frame
without CRC, with "VBRI" 32 bytes after its header: version 1, delay 576, quality 75, the stream
bytes (the VBRI frame included), the audio frames (the VBRI frame not included) and a table of
contents of one entry per 4 frames. tests/data/stream/handmade.py writes it.
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ among the fixtures
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stream"))
from handmade import frame_offsets, vbri_frame  # noqa: E402

audio = open(sys.argv[1], "rb").read()
assert audio[1] & 1 == 0, "the audio frames carry no CRC"
frame = vbri_frame(audio)
assert frame[1] & 1 == 1 and frame[36:40] == b"VBRI"
with open(sys.argv[2], "wb") as out:
    out.write(frame + audio)
print("%s: VBRI frame of %d bytes, %d audio frames" % (sys.argv[2], len(frame), len(frame_offsets(audio))))
