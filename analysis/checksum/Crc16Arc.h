#pragma once

#include <cstdint>
#include <span>

namespace mpeg {

// CRC-16/ARC: generator x^16 + x^15 + x^2 + 1, bits taken least significant first (the register
// shifts towards its least significant bit, so the generator reads 0xA001 there), preset 0, no
// final xor; "123456789" gives 0xBB3D. The LAME tag stores it over its frame and over the music.
//
// `crc` is the result for the bytes before `bytes`, so that a stream can be taken piece by piece:
// crc16Arc(b, crc16Arc(a)) == crc16Arc(a followed by b). On x86-64 processors with carry-less
// multiplication the bytes go through it, 16 or 64 at a time; elsewhere through tables.
std::uint16_t crc16Arc(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

// The ways crc16Arc can take, slowest first: tables of 16 bytes at a time, PCLMULQDQ on 128-bit
// registers, VPCLMULQDQ on 512-bit ones. crc16Arc takes the fastest that the processor runs,
// chosen once; the tests and the benchmark ask for each.
enum class Crc16ArcPath { Portable, Pclmul, Vpclmul };

// Whether this processor (and the operating system, for the 512-bit registers) runs `path`.
bool crc16ArcRuns(Crc16ArcPath path);

// The path crc16Arc takes.
Crc16ArcPath crc16ArcPath();

// crc16Arc along `path`; along the portable path where the processor does not run `path`.
std::uint16_t crc16ArcAlong(Crc16ArcPath path, std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

} // namespace mpeg
