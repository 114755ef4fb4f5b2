#pragma once

#include <array>
#include <span>

namespace mpeg {

// Layer II codes each subband's bit allocation in nbal bits, as its allocation table says; the
// subbands past the table's last (sblimit) are not coded at all. ISO/IEC 11172-3 has four tables
// for MPEG 1, B.2a to B.2d, chosen by sampling rate and bitrate per channel; ISO/IEC 13818-3 one,
// B.1, for the lower sampling frequencies of MPEG 2 (and 2.5). nbal by subband, as the tables
// print it:

// B.2a: 48 kHz from 56 kbit/s per channel on, 44.1 and 32 kHz at 56 to 80 kbit/s per channel.
inline constexpr std::array<int, 27> Layer2TableB2a{
    4, 4, 4,                            // subbands 0 to 2
    4, 4, 4, 4, 4, 4, 4, 4,             // 3 to 10
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // 11 to 22
    2, 2, 2, 2,                         // 23 to 26
};
// B.2b: 44.1 and 32 kHz from 96 kbit/s per channel on: B.2a and three subbands more.
inline constexpr std::array<int, 30> Layer2TableB2b{
    4, 4, 4,                            // subbands 0 to 2
    4, 4, 4, 4, 4, 4, 4, 4,             // 3 to 10
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // 11 to 22
    2, 2, 2, 2, 2, 2, 2,                // 23 to 29
};
// B.2c: 44.1 and 48 kHz at 32 and 48 kbit/s per channel; the table with the fewest bits.
inline constexpr std::array<int, 8> Layer2TableB2c{
    4, 4,             // subbands 0 and 1
    3, 3, 3, 3, 3, 3, // 2 to 7
};
// B.2d: 32 kHz at 32 and 48 kbit/s per channel.
inline constexpr std::array<int, 12> Layer2TableB2d{
    4, 4,                         // subbands 0 and 1
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // 2 to 11
};
// B.1: MPEG 2 and 2.5, every sampling rate and bitrate.
inline constexpr std::array<int, 30> Layer2TableB1{
    4, 4, 4, 4,                                              // subbands 0 to 3
    3, 3, 3, 3, 3, 3, 3,                                     // 4 to 10
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 11 to 29
};
static_assert(Layer2TableB2a[10] == 4 && Layer2TableB2a[11] == 3 && Layer2TableB2a[26] == 2);
static_assert(Layer2TableB2b[29] == 2 && Layer2TableB2c[7] == 3 && Layer2TableB2d[2] == 3);
static_assert(Layer2TableB1[3] == 4 && Layer2TableB1[10] == 3 && Layer2TableB1[11] == 2);

// The table of a frame: in MPEG 1 by its sampling rate and its bitrate per channel in kbit/s (a
// free-format frame's from its length), in MPEG 2 and 2.5 always B.1.
constexpr std::span<const int> layer2AllocationTable(bool mpeg1, int samplingRate, int kbitsPerChannel) {
    if (!mpeg1)
        return Layer2TableB1;
    if ((samplingRate == 48000 && kbitsPerChannel >= 56) || (kbitsPerChannel >= 56 && kbitsPerChannel <= 80))
        return Layer2TableB2a;
    if (kbitsPerChannel >= 96)
        return Layer2TableB2b;
    if (samplingRate == 32000)
        return Layer2TableB2d;
    return Layer2TableB2c;
}
static_assert(layer2AllocationTable(true, 48000, 192).size() == 27 &&
              layer2AllocationTable(true, 44100, 64).size() == 27);
static_assert(layer2AllocationTable(true, 44100, 96).size() == 30 &&
              layer2AllocationTable(true, 32000, 192).size() == 30);
static_assert(layer2AllocationTable(true, 48000, 48).size() == 8 &&
              layer2AllocationTable(true, 32000, 32).size() == 12);
static_assert(layer2AllocationTable(false, 24000, 160).size() == 30);

} // namespace mpeg
