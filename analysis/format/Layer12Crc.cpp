#include "analysis/format/Layer12Crc.h"

#include "analysis/format/BitCursor.h"
#include "analysis/format/FrameCrc.h"
#include "analysis/format/Layer2Allocation.h"

#include <array>
#include <span>

namespace mpeg {

namespace {

constexpr int Layer2Subbands = 32;

// The frame's allocation table (Layer2Allocation.h).
std::span<const int> allocationTable(const FrameShape& shape, int length) {
    const int channels = shape.mode == MonoMode ? 1 : 2;
    // A bitrate of 0 is replaced by one worked out from the frame length. At 44.1 kHz, 192 kbit/s
    // in two channels gives 96 per channel and so 30 subbands.
    const int kbits = shape.bitrate > 0 ? shape.bitrate : bitrateOfLength(shape, length);
    return layer2AllocationTable(shape.version == MpegVersion::Mpeg1, shape.samplingRate, kbits / channels);
}

// The CRC register after `bits` more bits, most significant first: the protected fields end
// inside a byte.
std::uint16_t crcOfBits(std::span<const std::uint8_t> bytes, std::size_t bits, std::uint16_t crc) {
    crc = mpegCrc16(bytes.first(bits / 8), crc);
    // With 44 bits, five whole bytes are done above and bits 40 to 43 come from the top of byte 5.
    for (std::size_t bit = bits / 8 * 8; bit < bits; ++bit) {
        const bool feedback = ((crc >> 15 & 1) != (bytes[bit / 8] >> (7 - bit % 8) & 1));
        crc = static_cast<std::uint16_t>(crc << 1);
        if (feedback)
            crc ^= MpegCrcGenerator;
    }
    return crc;
}

// The joint-stereo bound: the first subband whose allocation both channels share.
int boundOf(const FrameShape& shape, int subbands) {
    if (shape.mode != JointStereoMode)
        return subbands;
    return std::min(jointStereoBound(shape.modeExtension), subbands);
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
        // With a bound of 8 in joint stereo, subbands 0 to 7 are read twice and the later ones
        // once.
        for (int channel = 0; channel < (subband < bound ? channels : 1); ++channel) {
            const std::optional<std::uint32_t> value = bits.read(width);
            if (!value)
                return false;
            allocation[static_cast<std::size_t>(channel)][static_cast<std::size_t>(subband)] =
                static_cast<int>(*value);
        }
        // The selection bits below stay per channel even here; without this copy channel 1 would
        // look unallocated and the count would come out short.
        if (subband >= bound && channels == 2)
            allocation[1][static_cast<std::size_t>(subband)] =
                allocation[0][static_cast<std::size_t>(subband)];
    }
    if (shape.layer == 1)
        return true;
    constexpr int ScfsiBits = 2;
    // A second pass, since these bits follow the allocations of all subbands.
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
    // The size test must precede subspan, whose offset may not exceed the frame.
    if (!shape.crc || (shape.layer != 1 && shape.layer != 2) || frame.size() < audioDataStart(shape))
        return std::nullopt;
    const int length = static_cast<int>(std::min<std::size_t>(frame.size(), LongestFrameBytes));
    const std::span<const std::uint8_t> audio = frame.subspan(audioDataStart(shape));
    BitCursor bits(audio);
    // A frame that ends early gives no verdict, which differs from false, a mismatch.
    if (!readProtectedFields(bits, shape, length))
        return std::nullopt;
    return crcOfBits(audio, bits.position(), headerCrc(frame)) == storedCrc(frame);
}

} // namespace mpeg
