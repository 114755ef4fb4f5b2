// The CRC of Layer I and II frames on files that twolame -p wrote, and Layer I frames made by a
// script of their own (see tests/data/deep/README.md): every frame matches, and a flipped bit in
// the protected fields fails the check.

#include "analysis/format/Layer12Crc.h"

#include "tests/analysis/CaseName.h"
#include "tests/analysis/FileFrames.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

const std::string DeepFolder = std::string(MPEGHEADER_TEST_DATA) + "/deep/";

struct ProtectedFile {
    const char* name;
    const char* file;
    int subbands; // Layer II: sblimit of the allocation table the file's rate and bitrate choose
};

const ProtectedFile ProtectedFiles[] = {
    {"Stereo192B2b", "l2_44100_192_stereo_crc.mp2", 30},
    {"Joint128B2a", "l2_44100_128_joint_crc.mp2", 27},
    {"Dual64B2c", "l2_48000_64_dual_crc.mp2", 8},
    {"Stereo64At32kB2d", "l2_32000_64_stereo_crc.mp2", 12},
    {"Mono48At32kB2d", "l2_32000_48_mono_crc.mp2", 12},
    {"Mono48B2c", "l2_44100_48_mono_crc.mp2", 8},
    {"Mono160At48kB2a", "l2_48000_160_mono_crc.mp2", 27},
    {"Joint384At32kB2b", "l2_32000_384_joint_crc.mp2", 30},
    {"Mpeg2Mono", "l2_24000_64_mono_crc.mp2", 30},
    {"Mpeg2Joint", "l2_22050_96_joint_crc.mp2", 30},
    {"Mpeg2Stereo", "l2_16000_32_stereo_crc.mp2", 30},
    {"FreeFormat200", "l2_44100_free_stereo_crc.mp2", 30},
    {"Layer1Stereo", "l1_44100_192_stereo_crc.mp1", 0},
    {"Layer1Dual", "l1_44100_192_dual_crc.mp1", 0},
    {"Layer1Mono", "l1_44100_192_mono_crc.mp1", 0},
};

class Layer12CrcFileTest : public ::testing::TestWithParam<ProtectedFile> {};

TEST_P(Layer12CrcFileTest, EveryFrameMatches) {
    const std::vector<std::uint8_t> file = readAll(DeepFolder + GetParam().file);
    const auto frames = framesOf(file);
    ASSERT_GE(frames.size(), 6u);
    for (const FileFrame& frame : frames) {
        ASSERT_TRUE(frame.shape.crc);
        if (frame.shape.layer == 2) {
            EXPECT_EQ(layer2Subbands(frame.shape, static_cast<int>(frame.bytes.size())), GetParam().subbands);
        }
        EXPECT_EQ(layer12CrcMatches(frame.bytes, frame.shape), true) << "frame at " << frame.offset;
    }
}

// Every bit of the first allocation fields (the 24 bits after the CRC word), the CRC word itself and
// the covered header bits, flipped one at a time, fails the check.
TEST_P(Layer12CrcFileTest, FlippedBitFails) {
    const std::vector<std::uint8_t> file = readAll(DeepFolder + GetParam().file);
    const FileFrame frame = framesOf(file).at(3);
    for (std::size_t bit = 16; bit < 9 * 8; ++bit) {
        if (bit >= 24 && bit < 28)
            continue; // mode and mode_extension change which fields are covered; see below
        std::vector<std::uint8_t> changed(frame.bytes.begin(), frame.bytes.end());
        changed[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> bit % 8);
        const std::optional<FrameShape> shape = frameShapeOf(headerWord(changed.data()));
        if (!shape)
            continue; // bitrate index 15 or sampling rate 3: no frame to check
        EXPECT_NE(layer12CrcMatches(changed, *shape), true) << "bit " << bit;
    }
}

INSTANTIATE_TEST_SUITE_P(Twolame, Layer12CrcFileTest, ::testing::ValuesIn(ProtectedFiles),
                         caseName<ProtectedFile>);

// A flipped mode bit both enters the check through header byte 3 and changes the fields read.
TEST(Layer12Crc, FlippedModeFails) {
    const std::vector<std::uint8_t> file = readAll(DeepFolder + "l2_44100_128_joint_crc.mp2");
    const FileFrame frame = framesOf(file).at(2);
    for (const int mask : {0x80, 0x40, 0x20, 0x10}) {
        std::vector<std::uint8_t> changed(frame.bytes.begin(), frame.bytes.end());
        changed[3] = static_cast<std::uint8_t>(changed[3] ^ mask);
        EXPECT_NE(layer12CrcMatches(changed, frameShapeOf(headerWord(changed.data())).value()), true)
            << "mask " << mask;
    }
}

// The existing dual-channel fixture of the prober's tests is twolame's too.
TEST(Layer12Crc, ProberFixtureMatches) {
    const std::vector<std::uint8_t> file =
        readAll(std::string(MPEGHEADER_TEST_DATA) + "/l2_44100_192_dual_crc.mp2");
    for (const FileFrame& frame : framesOf(file))
        EXPECT_EQ(layer12CrcMatches(frame.bytes, frame.shape), true);
}

TEST(Layer12Crc, NothingToCheck) {
    const std::vector<std::uint8_t> unprotected =
        readAll(std::string(MPEGHEADER_TEST_DATA) + "/l2_48000_128_joint.mp2");
    const FileFrame plain = framesOf(unprotected).at(0);
    EXPECT_EQ(layer12CrcMatches(plain.bytes, plain.shape), std::nullopt);

    const std::vector<std::uint8_t> layer3 = readAll(DeepFolder + "l3_44100_cbr160_crc.mp3");
    const FileFrame protectedLayer3 = framesOf(layer3).at(1);
    ASSERT_TRUE(protectedLayer3.shape.crc);
    EXPECT_EQ(layer12CrcMatches(protectedLayer3.bytes, protectedLayer3.shape), std::nullopt);
}

// A frame cut inside its protected fields can be neither checked nor read past; cut after them,
// it still checks.
TEST(Layer12Crc, ShortSpan) {
    const std::vector<std::uint8_t> file = readAll(DeepFolder + "l2_44100_192_stereo_crc.mp2");
    const FileFrame frame = framesOf(file).at(1);
    EXPECT_EQ(layer12CrcMatches(frame.bytes.first(6), frame.shape), std::nullopt);
    EXPECT_EQ(layer12CrcMatches(frame.bytes.first(20), frame.shape), std::nullopt);
    EXPECT_EQ(layer12CrcMatches(frame.bytes.first(4), frame.shape), std::nullopt);
    EXPECT_EQ(layer12CrcMatches(frame.bytes.first(200), frame.shape), true);
}

} // namespace
