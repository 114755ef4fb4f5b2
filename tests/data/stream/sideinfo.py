#!/usr/bin/python3
"""Reads the Layer III side information of every frame of MPEG audio files, written from the
standard's bit tables (ISO/IEC 11172-3 2.4.1.7, 13818-3 2.4.1.7) without the C++ code, and
prints per frame:

    offset  length  main_data_begin  main data bytes used  reservoir before  unused bytes

    sideinfo.py [--sum] FILE...

The file is walked as tests/data/stream/frames.py walks it (its `walk`). The main data of a frame
starts main_data_begin bytes before the end of the main data of the frames before it (their
bytes after header, CRC and side information) and runs part2_3_length bits per granule and
channel. The reservoir before a frame is what the frames before it left behind their own audio
data (the info frame leaves nothing: its bytes are no audio), capped by the farthest reach of
main_data_begin (511 bytes in MPEG 1, 255 in MPEG 2 and 2.5), and by the main data of the frames
since the reservoir began: bytes before them are not there. The reservoir goes on over junk
between frames (a decoder skips the junk and keeps it), and begins anew after a frame that was
cut short: one whose bytes hold the header of a frame that ends past it and is followed by
another header. The unused bytes of a frame are its ancillary data and stuffing: what lies
between the end of its audio data and the start of the next frame's, and for the last frame all
that its data leaves of the main data.

--sum prints per file, over the audio frames (not the info frame): their number, the sum of the
unused bytes (what mp3guessenc -a reports as "Ancillary data, Total amount"), the largest
main_data_begin ("Max reservoir" there) and the number of frames whose main_data_begin reaches
back further than the reservoir holds.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frames  # noqa: E402


class Bits:
    def __init__(self, data, pos):
        self.data, self.bit = data, pos * 8

    def read(self, n):
        value = 0
        for _ in range(n):
            byte = self.data[self.bit // 8]
            value = value << 1 | (byte >> (7 - self.bit % 8) & 1)
            self.bit += 1
        return value


def side_info(data, pos, h):
    """main_data_begin and the sum of part2_3_length (bits) of the frame at `pos`."""
    mpeg1, mono = h["version"] == 3, h["mode"] == 3
    channels = 1 if mono else 2
    bits = Bits(data, pos + 4 + (2 if h["crc"] else 0))
    if mpeg1:
        main_data_begin = bits.read(9)
        bits.read(5 if mono else 3)        # private_bits
        bits.read(4 * channels)            # scfsi
        granules = 2
    else:
        main_data_begin = bits.read(8)
        bits.read(1 if mono else 2)        # private_bits
        granules = 1
    used = 0
    for _ in range(granules):
        for _ in range(channels):
            used += bits.read(12)          # part2_3_length
            bits.read(9)                   # big_values
            bits.read(8)                   # global_gain
            bits.read(4 if mpeg1 else 9)   # scalefac_compress
            if bits.read(1):               # window_switching_flag
                bits.read(2 + 1 + 2 * 5 + 3 * 3)  # block_type, mixed_block_flag, table_select, subblock_gain
            else:
                bits.read(3 * 5 + 4 + 3)   # table_select, region0_count, region1_count
            bits.read(3 if mpeg1 else 2)   # preflag (MPEG 1 only), scalefac_scale, count1table_select
    return main_data_begin, used


def side_info_bytes(h):
    mono = h["mode"] == 3
    if h["version"] == 3:
        return 17 if mono else 32
    return 9 if mono else 17


def cut_short(data, pos, length, h):
    """Whether the frame at `pos` lost its end: a frame of the stream begins inside it, ends past
    it and has a header after it."""
    end = pos + length
    for inside in range(pos + 4, end - 3):
        other = frames.header(data, inside)
        if not other or not frames.same_stream(other, h) or not other.get("length"):
            continue
        after = inside + other["length"]
        if after > end and after + 4 <= len(data) and frames.header(data, after):
            return True
    return False


def records(path):
    """Per frame: offset, length, main_data_begin, bytes used, reservoir before, unused bytes.

    The unused bytes of a frame are its ancillary data: what lies between the end of its audio
    data and the start of the next frame's, or after the last frame's, up to the end of its own
    main data."""
    data = open(path, "rb").read()
    result = frames.walk(data)
    rows, carry, stored, previous, last = [], 0, 0, None, None
    for number, (pos, length, h) in enumerate(result["frames"]):
        if h["layer"] != 3:
            continue
        if last is not None and last[0] + last[1] != pos and cut_short(data, *last):
            # The cut frame is the last of its stretch: all its data leaves is unused.
            if previous is not None:
                previous[5] = carry
            carry = stored = 0
            previous = None
        last = (pos, length, h)
        main_data_begin, used_bits = side_info(data, pos, h)
        used = (used_bits + 7) // 8
        space = length - 4 - (2 if h["crc"] else 0) - side_info_bytes(h)
        if number == 0 and result.get("info"):
            rows.append([pos, length, main_data_begin, used, 0, space])
            continue
        reach = 511 if h["version"] == 3 else 255
        if previous is not None:
            previous[5] = max(carry - main_data_begin, 0)
        previous = [pos, length, main_data_begin, used, min(carry, reach), None]
        rows.append(previous)
        carry = min(max(main_data_begin + space - used, 0), stored + space)
        stored += space
    if previous is not None:
        previous[5] = carry
    return rows, bool(result.get("info"))


def main(argv):
    total = "--sum" in argv
    for path in [a for a in argv if a != "--sum"]:
        rows, info = records(path)
        if total:
            audio = rows[1:] if info else rows
            print(path, len(audio), sum(r[5] for r in audio), max((r[2] for r in audio), default=0),
                  sum(1 for r in audio if r[2] > r[4]))
        else:
            for row in rows:
                print(*row, sep="\t")


if __name__ == "__main__":
    main(sys.argv[1:])
