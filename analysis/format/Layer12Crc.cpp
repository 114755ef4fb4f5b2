#include "analysis/format/Layer12Crc.h"

#include "analysis/format/BitCursor.h"
#include "analysis/format/FrameCrc.h"

#include <array>
#include <span>

namespace mpeg {

namespace {

// The Layer II bit allocation tables: nbal (the bits of each subband's allocation field) by
// subband, up to sblimit, the number of subbands coded at all. The tables of MPEG 1 (ISO/IEC
// 11172-3 B.2a to B.2d) differ in sblimit and in their last rows; the one of MPEG 2 and 2.5 at the
// lower sampling rates (ISO/IEC 13818-3 B.1) is Layer2AllocationBitsLowRates in HeaderLayout.h.
//
// B.2a: 48 kHz from 56 kbit/s per channel on, 44.1 and 32 kHz at 56 to 80 kbit/s per channel.
constexpr std::array<int, 27> AllocationBitsB2a{
    4, 4, 4,                            // subbands 0 to 2
    4, 4, 4, 4, 4, 4, 4, 4,             // 3 to 10
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // 11 to 22
    2, 2, 2, 2,                         // 23 to 26
};
// B.2b: 44.1 and 32 kHz from 96 kbit/s per channel on: B.2a and three subbands more.
constexpr std::array<int, 30> AllocationBitsB2b{
    4, 4, 4,                            // subbands 0 to 2
    4, 4, 4, 4, 4, 4, 4, 4,             // 3 to 10
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // 11 to 22
    2, 2, 2, 2, 2, 2, 2,                // 23 to 29
};
// B.2c (44.1 and 48 kHz at 32 and 48 kbit/s per channel) is Layer2AllocationBitsB2c.
// B.2d: 32 kHz at 32 and 48 kbit/s per channel.
constexpr std::array<int, 12> AllocationBitsB2d{
    4, 4,                         // subbands 0 and 1
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // 2 to 11
};
static_assert(AllocationBitsB2a[10] == 4 && AllocationBitsB2a[11] == 3 && AllocationBitsB2a[26] == 2);
static_assert(AllocationBitsB2b[29] == 2 && AllocationBitsB2d[2] == 3);
static_assert(Layer2AllocationBitsB2c.size() == 8 && Layer2AllocationBitsLowRates.size() == 30);

constexpr int Layer2Subbands = 32;

// The header's bytes 2 and 3 enter the check; the CRC word stands at bytes 4 and 5, the audio data
// after it.
constexpr std::size_t CoveredHeaderOffset = 2, CrcOffset = 4, AudioOffset = 6;
constexpr std::uint16_t Generator = 0x8005;

std::span<const int> allocationTable(const FrameShape& shape, int length) {
    if (shape.version != MpegVersion::Mpeg1)
        return Layer2AllocationBitsLowRates;
    const int channels = shape.mode == MonoMode ? 1 : 2;
    const int kbits = shape.bitrate > 0 ? shape.bitrate : bitrateOfLength(shape, length);
    const int perChannel = kbits / channels;
    if ((shape.samplingRate == 48000 && perChannel >= 56) || (perChannel >= 56 && perChannel <= 80))
        return AllocationBitsB2a;
    if (perChannel >= 96)
        return AllocationBitsB2b;
    if (shape.samplingRate == 32000)
        return AllocationBitsB2d;
    return Layer2AllocationBitsB2c;
}

// The CRC register after `bits` more bits, most significant first: the protected fields end
// inside a byte.
std::uint16_t crcOfBits(std::span<const std::uint8_t> bytes, std::size_t bits, std::uint16_t crc) {
    crc = mpegCrc16(bytes.first(bits / 8), crc);
    for (std::size_t bit = bits / 8 * 8; bit < bits; ++bit) {
        const bool feedback = ((crc >> 15 & 1) != (bytes[bit / 8] >> (7 - bit % 8) & 1));
        crc = static_cast<std::uint16_t>(crc << 1);
        if (feedback)
            crc ^= Generator;
    }
    return crc;
}

// The joint-stereo bound: the first subband whose allocation both channels share.
int boundOf(const FrameShape& shape, int subbands) {
    if (shape.mode != JointStereoMode)
        return subbands;
    return std::min(4 * (shape.modeExtension + 1), subbands);
}

// Reads the bit allocation (and in Layer II the scale factor selection); false when the frame
// ends first.
bool readProtectedFields(BitCursor& bits, const FrameShape& shape, int length) {
    const int channels = shape.mode == MonoMode ? 1 : 2;
    const std::span<const int> nbal =
        shape.layer == 1 ? std::span<const int>{} : allocationTable(shape, length);
    const int subbands = shape.layer == 1 ? Layer1Subbands : static_cast<int>(nbal.size());
    const int bound = boundOf(shape, subbands);
    std::array<std::array<int, Layer2Subbands>, 2> allocation{};
    for (int subband = 0; subband < subbands; ++subband) {
        const int width = shape.layer == 1 ? Layer1AllocationBits : nbal[static_cast<std::size_t>(subband)];
        for (int channel = 0; channel < (subband < bound ? channels : 1); ++channel) {
            const std::optional<std::uint32_t> value = bits.read(width);
            if (!value)
                return false;
            allocation[static_cast<std::size_t>(channel)][static_cast<std::size_t>(subband)] =
                static_cast<int>(*value);
        }
        if (subband >= bound && channels == 2)
            allocation[1][static_cast<std::size_t>(subband)] =
                allocation[0][static_cast<std::size_t>(subband)];
    }
    if (shape.layer == 1)
        return true;
    constexpr int ScfsiBits = 2;
    for (int subband = 0; subband < subbands; ++subband)
        for (int channel = 0; channel < channels; ++channel)
            if (allocation[static_cast<std::size_t>(channel)][static_cast<std::size_t>(subband)] != 0 &&
                !bits.read(ScfsiBits))
                return false;
    return true;
}

} // namespace

int layer2Subbands(const FrameShape& shape, int length) {
    return static_cast<int>(allocationTable(shape, length).size());
}

std::optional<bool> layer12CrcMatches(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    if (!shape.crc || (shape.layer != 1 && shape.layer != 2) || frame.size() < AudioOffset)
        return std::nullopt;
    const int length = static_cast<int>(std::min<std::size_t>(frame.size(), LongestFrameBytes));
    const std::span<const std::uint8_t> audio = frame.subspan(AudioOffset);
    BitCursor bits(audio);
    if (!readProtectedFields(bits, shape, length))
        return std::nullopt;
    const std::uint16_t computed =
        crcOfBits(audio, bits.position(), mpegCrc16(frame.subspan(CoveredHeaderOffset, 2)));
    const auto stored = static_cast<std::uint16_t>(frame[CrcOffset] << 8 | frame[CrcOffset + 1]);
    return computed == stored;
}

} // namespace mpeg
