#!/usr/bin/env python3
"""Writes short protected MPEG 1 Layer I files: no encoder at hand writes Layer I, so the frames
are made here, with random bit allocations (subbands 0 to 7), scale factors and samples, and the
CRC-16 computed bit by bit below. ffmpeg -err_detect crccheck decodes them without a CRC mismatch
(and reports one when an allocation bit is flipped): see README.md.

    layer1.py OUT.mp1 MODE [MODE_EXTENSION]     MODE: stereo, joint, dual, mono
"""
import random
import sys

MODES = {"stereo": 0, "joint": 1, "dual": 2, "mono": 3}
BITRATE_INDEX, KBITS, RATE = 6, 192, 44100  # 192 kbit/s at 44.1 kHz: 52 slots of 4 bytes
FRAMES = 12


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, width):
        self.bits += [(value >> (width - 1 - i)) & 1 for i in range(width)]


def crc16(bits, crc=0xFFFF):
    """MPEG audio CRC: x^16 + x^15 + x^2 + 1, preset 0xFFFF, most significant bit first."""
    for bit in bits:
        feedback = ((crc >> 15) & 1) ^ bit
        crc = (crc << 1) & 0xFFFF
        if feedback:
            crc ^= 0x8005
    return crc


def frame(mode, extension, rng):
    channels = 1 if mode == 3 else 2
    bound = 4 * (extension + 1) if mode == 1 else 32
    length = 12 * KBITS * 1000 // RATE * 4
    header = Bits()
    header.put(0xFFF, 12)
    header.put(1, 1)  # MPEG 1
    header.put(3, 2)  # Layer I
    header.put(0, 1)  # protected: a CRC follows
    header.put(BITRATE_INDEX, 4)
    header.put(0, 2)  # 44.1 kHz
    header.put(0, 1)  # no padding
    header.put(0, 1)
    header.put(mode, 2)
    header.put(extension, 2)
    header.put(0, 4)

    allocation = [[0] * 32 for _ in range(channels)]
    protected = Bits()
    for subband in range(32):
        for channel in range(channels if subband < bound else 1):
            value = rng.randint(0, 4) if subband < 8 else 0
            allocation[channel][subband] = value
            protected.put(value, 4)
        if subband >= bound and channels == 2:
            allocation[1][subband] = allocation[0][subband]
    rest = Bits()
    for subband in range(32):
        for channel in range(channels):
            if allocation[channel][subband]:
                rest.put(rng.randint(0, 62), 6)
    for _ in range(12):
        for subband in range(32):
            for channel in range(channels if subband < bound else 1):
                width = allocation[channel][subband] + 1 if allocation[channel][subband] else 0
                if width:
                    rest.put(rng.randint(0, (1 << width) - 2), width)
    crc = crc16(header.bits[16:32] + protected.bits)
    out = Bits()
    out.bits = header.bits
    out.put(crc, 16)
    out.bits += protected.bits + rest.bits
    assert len(out.bits) <= length * 8
    out.bits += [0] * (length * 8 - len(out.bits))
    return bytes(int("".join(map(str, out.bits[i:i + 8])), 2) for i in range(0, len(out.bits), 8))


def main():
    name, mode = sys.argv[1], MODES[sys.argv[2]]
    extension = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    rng = random.Random(f"{mode}/{extension}")
    with open(name, "wb") as out:
        for _ in range(FRAMES):
            out.write(frame(mode, extension, rng))


main()
