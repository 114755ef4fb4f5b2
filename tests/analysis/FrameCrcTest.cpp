// The CRC-16 of MPEG audio frames and of the LAME tag, on catalogue check values and on frames
// that lame wrote (see tests/data/README.md).

#include "analysis/format/FrameCrc.h"

#include "analysis/tags/InfoFrame.h"
#include "tests/analysis/CaseName.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

using namespace mpeg;

namespace {

const std::string DataFolder = MPEGHEADER_TEST_DATA;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The catalogue's check value is the CRC of the nine ASCII digits "123456789". MPEG's CRC is the
// catalogue's CRC-16/CMS (0x8005, preset 0xFFFF, not reflected), the LAME tag's CRC-16/ARC.
TEST(FrameCrc, CatalogueCheckValues) {
    EXPECT_EQ(mpegCrc16(bytesOf("123456789")), 0xAEE7);
    EXPECT_EQ(lameTagCrc(bytesOf("123456789")), 0xBB3D);
}

TEST(FrameCrc, EmptyInputLeavesThePreset) {
    EXPECT_EQ(mpegCrc16({}), 0xFFFF);
    EXPECT_EQ(mpegCrc16({}, 0x1234), 0x1234);
    EXPECT_EQ(lameTagCrc({}), 0);
}

// A frame's check runs over two separate pieces: the second continues from the first's result.
TEST(FrameCrc, ContinuesFromAGivenRegister) {
    EXPECT_EQ(mpegCrc16(bytesOf("56789"), mpegCrc16(bytesOf("1234"))), 0xAEE7);
}

// The frames of a file, each cut at the length that its header gives.
std::vector<std::span<const std::uint8_t>> framesOf(const std::vector<std::uint8_t>& file) {
    std::vector<std::span<const std::uint8_t>> frames;
    std::size_t offset = 0;
    while (offset + 4 <= file.size()) {
        const std::optional<FrameShape> shape = frameShapeOf(headerWord(&file[offset]));
        if (!shape || shape->length == 0)
            break;
        const std::size_t length =
            std::min<std::size_t>(static_cast<std::size_t>(shape->length), file.size() - offset);
        frames.push_back(std::span(file).subspan(offset, length));
        offset += length;
    }
    return frames;
}

FrameShape shapeOf(std::span<const std::uint8_t> frame) {
    return frameShapeOf(headerWord(frame.data())).value();
}

struct ProtectedFile {
    const char* name;
    const char* file;
    std::size_t frames;
    int sideInfoSize;
};

// lame -p: every frame protected, the Info frame of the second file too.
const ProtectedFile ProtectedFiles[] = {
    {"Mpeg2Mono", "l3_22050_32_mono_crc.mp3", 10, 9},
    {"Mpeg1Stereo", "l3_44100_128_stereo_crc.mp3", 6, 32},
};

class ProtectedFileTest : public ::testing::TestWithParam<ProtectedFile> {};

TEST_P(ProtectedFileTest, EveryFrameMatches) {
    const std::vector<std::uint8_t> file = readAll(DataFolder + "/" + GetParam().file);
    const auto frames = framesOf(file);
    ASSERT_EQ(frames.size(), GetParam().frames);
    for (const auto& frame : frames) {
        ASSERT_EQ(sideInfoSize(shapeOf(frame)), GetParam().sideInfoSize);
        EXPECT_EQ(layer3CrcMatches(frame, shapeOf(frame)), true);
    }
}

// One bit flipped in the covered bytes (header bytes 2 and 3, the stored CRC, the side
// information up to its last byte) fails the check; flipped in the main data after the side
// information, it does not.
TEST_P(ProtectedFileTest, OneFlippedBit) {
    const std::vector<std::uint8_t> file = readAll(DataFolder + "/" + GetParam().file);
    const std::span<const std::uint8_t> frame = framesOf(file).at(1);
    const FrameShape shape = shapeOf(frame);
    const auto sideInfoEnd = 6 + static_cast<std::size_t>(GetParam().sideInfoSize);
    const struct {
        std::size_t offset;
        std::uint8_t bit;
        bool matches;
    } flips[] = {
        {2, 0x02, false},               // padding bit
        {3, 0x01, false},               // emphasis
        {4, 0x80, false},               // stored CRC, first byte
        {5, 0x01, false},               // stored CRC, second byte
        {6, 0x80, false},               // main_data_begin
        {sideInfoEnd - 1, 0x01, false}, // last side-information bit
        {sideInfoEnd, 0x80, true},      // first main-data byte
        {frame.size() - 1, 0x01, true},
    };
    for (const auto& flip : flips) {
        std::vector<std::uint8_t> changed(frame.begin(), frame.end());
        changed[flip.offset] ^= flip.bit;
        EXPECT_EQ(layer3CrcMatches(changed, shape), flip.matches) << "byte " << flip.offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Lame, ProtectedFileTest, ::testing::ValuesIn(ProtectedFiles),
                         caseName<ProtectedFile>);

TEST(FrameCrc, NothingToCheck) {
    const std::vector<std::uint8_t> unprotected = readAll(DataFolder + "/l3_44100_128_joint.mp3");
    const auto unprotectedFrame = framesOf(unprotected).at(0);
    EXPECT_EQ(layer3CrcMatches(unprotectedFrame, shapeOf(unprotectedFrame)), std::nullopt);

    // Layer II protects other fields (bit allocation, scale factor selection).
    const std::vector<std::uint8_t> layer2 = readAll(DataFolder + "/l2_44100_192_dual_crc.mp2");
    const auto layer2Frame = framesOf(layer2).at(0);
    ASSERT_TRUE(shapeOf(layer2Frame).crc);
    EXPECT_EQ(layer3CrcMatches(layer2Frame, shapeOf(layer2Frame)), std::nullopt);
}

// A span that ends before the side information does can be neither checked nor read past.
TEST(FrameCrc, ShortSpanIsNotChecked) {
    const std::vector<std::uint8_t> file = readAll(DataFolder + "/l3_44100_128_stereo_crc.mp3");
    const auto frame = framesOf(file).at(1);
    const FrameShape shape = shapeOf(frame);
    EXPECT_EQ(layer3CrcMatches(frame.first(6 + 32), shape), true);
    EXPECT_EQ(layer3CrcMatches(frame.first(6 + 31), shape), std::nullopt);
    EXPECT_EQ(layer3CrcMatches(frame.first(0), shape), std::nullopt);
}

struct LameTagFrame {
    const char* name;
    const char* file;
    std::size_t crcOffset;
    std::uint16_t crc; // as mediainfo --Details=1 shows it ("CRC-16 of Info Tag")
};

// The tag CRC covers every byte of the frame before it: 190 in MPEG 1 stereo, 167 in MPEG 2
// mono, whose Xing tag starts 23 bytes earlier.
const LameTagFrame LameTagFrames[] = {
    {"LameCbr", "frames/lame_cbr_info.mp3", 190, 0x1135},
    {"LameVbr", "frames/lame_vbr_xing.mp3", 190, 0x727B},
    {"LameMpeg2Mono", "frames/lame_vbr_mono_crc_xing.mp3", 167, 0x92A3},
    {"Ffmpeg", "frames/ffmpeg_cbr_info.mp3", 190, 0x1458},
};

class LameTagCrcTest : public ::testing::TestWithParam<LameTagFrame> {};

TEST_P(LameTagCrcTest, MatchesWhatTheEncoderStored) {
    const std::vector<std::uint8_t> frame = readAll(DataFolder + "/" + GetParam().file);
    const std::size_t at = GetParam().crcOffset;
    ASSERT_GE(frame.size(), at + 2);
    EXPECT_EQ(frame[at] << 8 | frame[at + 1], GetParam().crc);
    EXPECT_EQ(lameTagCrc(std::span(frame).first(at)), GetParam().crc);
    EXPECT_NE(lameTagCrc(std::span(frame).first(at - 1)), GetParam().crc);
}

INSTANTIATE_TEST_SUITE_P(Encoders, LameTagCrcTest, ::testing::ValuesIn(LameTagFrames),
                         caseName<LameTagFrame>);

} // namespace
