#!/usr/bin/env python3
"""Makes l3_44100_count1_past_end.mp3 from l3_44100_cbr128_joint.mp3 (lame -b 128 -m j, no CRC):
in the frames named below, the part2_3_length of the last granule and channel (granule 1,
channel 1) is made BITS shorter, so that it ends inside the codes of its last count1 quadruple, as
iTunes, BladeEnc and libshine end some of theirs. Nothing else changes but the LAME tag's music
CRC and its own CRC, computed anew over the frames as they now are: the shorter granule is the
frame's last, so no other granule moves, and the bits it gives up become ancillary bits that the
next frame's main_data_begin already passes over.

    count1_past_end.py SOURCE TARGET FRAME:BITS...

FRAME counts the audio frames from 1 (the Info frame is 0)."""

import struct
import sys

BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]


def crc16arc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frames(data):
    """(offset, length) of every frame of an MPEG 1 Layer III 44.1 kHz stream without tags."""
    at, out = 0, []
    while at + 4 <= len(data):
        header = data[at:at + 4]
        assert header[0] == 0xFF and header[1] & 0xFE == 0xFA, f"no MPEG 1 Layer III header at {at}"
        bitrate = BITRATES[header[2] >> 4]
        padding = header[2] >> 1 & 1
        length = 144000 * bitrate // 44100 + padding
        out.append((at, length))
        at += length
    assert at == len(data)
    return out


def get_bits(data, bit, width):
    value = 0
    for i in range(bit, bit + width):
        value = value << 1 | data[i // 8] >> (7 - i % 8) & 1
    return value


def put_bits(data, bit, width, value):
    for i in range(width):
        at = bit + width - 1 - i
        mask = 0x80 >> at % 8
        data[at // 8] = data[at // 8] | mask if value >> i & 1 else data[at // 8] & ~mask


def main():
    source, target, *edits = sys.argv[1:]
    data = bytearray(open(source, "rb").read())
    found = frames(data)
    # Stereo side information after the 4-byte header: main_data_begin 9, private 3, scfsi 8, then
    # 59 bits per granule and channel; part2_3_length leads each. Granule 1, channel 1 is the 4th.
    for edit in edits:
        frame, bits = (int(x) for x in edit.split(":"))
        offset = found[frame][0]
        assert data[offset + 3] >> 6 != 3, "stereo side information expected"
        at = (offset + 4) * 8 + 20 + 3 * 59
        length = get_bits(data, at, 12)
        assert length > bits, f"frame {frame}: granule 1, channel 1 has {length} bits"
        put_bits(data, at, 12, length - bits)
        print(f"frame {frame} at {offset}: granule 1, channel 1: part2_3_length {length} -> {length - bits}")

    # The LAME tag: "Info" 36 bytes after the header (MPEG 1 stereo), the LAME tag 120 bytes after
    # that; its music CRC at tag + 32, and its own CRC over the frame's bytes before it at tag + 34.
    info = found[0][0]
    assert data[info + 36:info + 40] in (b"Info", b"Xing")
    lame = info + 36 + 120
    audio = data[found[1][0]:]
    struct.pack_into(">H", data, lame + 32, crc16arc(audio))
    struct.pack_into(">H", data, lame + 34, crc16arc(data[info:lame + 34]))
    open(target, "wb").write(data)


if __name__ == "__main__":
    main()
