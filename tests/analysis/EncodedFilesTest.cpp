// Real files made by lame, twolame and ffmpeg (see tests/data/README.md), read from disk.

#include "analysis/form/BlockScan.h"
#include "analysis/form/HeaderDecoder.h"
#include "tests/analysis/ScanRecorder.h"

#include <gtest/gtest.h>
#include <string>

using namespace mpeg;

namespace {

// Must stay defined above Layer3File, which is built from it: within one source file, such
// constants are initialised in order of definition.
const std::string DataFolder = MPEGHEADER_TEST_DATA;

struct EncodedCase {
    const char* file;
    FrameTexts texts;
    // Kept apart from the texts because the same bit rate has another index in another layer: 192
    // kBit/s is 11 in the Layer 3 row and 10 in the Layer 2 row.
    const char* bitrateIndex;
};

const EncodedCase EncodedCases[] = {
    {"l3_44100_128_joint.mp3",
     {"Sync ok", "MPEG 1", "Layer 3", "No", "128 kBit/s", "44100 Hz", "No", "No", "Joint-Stereo", "12", "No",
      "Yes", "None"},
     "9"},
    {"l3_22050_32_mono_crc.mp3",
     {"Sync ok", "MPEG 2", "Layer 3", "Yes", "32 kBit/s", "22050 Hz", "No", "No", "Mono", "4", "No", "Yes",
      "None"},
     "4"},
    {"l3_48000_192_stereo_copyright.mp3",
     {"Sync ok", "MPEG 1", "Layer 3", "No", "192 kBit/s", "48000 Hz", "No", "No", "Stereo", "4", "Yes", "Yes",
      "None"},
     "11"},
    {"l2_44100_192_dual_crc.mp2",
     {"Sync ok", "MPEG 1", "Layer 2", "Yes", "192 kBit/s", "44100 Hz", "No", "Yes", "Dual-Channel", "4",
      "Yes", "No", "50/15 ms"},
     "10"},
    {"l2_48000_128_joint.mp2",
     {"Sync ok", "MPEG 1", "Layer 2", "No", "128 kBit/s", "48000 Hz", "No", "No", "Joint-Stereo", "4", "No",
      "Yes", "None"},
     "8"},
    {"l2_24000_64_mono.mp2",
     {"Sync ok", "MPEG 2", "Layer 2", "No", "64 kBit/s", "24000 Hz", "No", "No", "Mono", "4", "No", "Yes",
      "None"},
     "8"},
};

class EncodedFileTest : public ::testing::TestWithParam<EncodedCase> {};

// The decoder takes no arguments and leaves its results outside the fixture, so each case must
// read its own bytes and decode them before it compares anything.
TEST_P(EncodedFileTest, HeaderAtOffsetZero) {
    ReadHeaderBytes(DataFolder + "/" + GetParam().file);
    DecodeHeader();

    EXPECT_EQ(HeaderTexts, GetParam().texts);
    EXPECT_EQ(BitrateIndexText(), GetParam().bitrateIndex);
    EXPECT_TRUE(SyncOk);
}

// GoogleTest accepts only letters, digits and underscores in these names, so
// l3_44100_128_joint.mp3 becomes l3_44100_128_joint_mp3. Only dots are replaced: a file name with
// a hyphen would need more.
INSTANTIATE_TEST_SUITE_P(Encoders, EncodedFileTest, ::testing::ValuesIn(EncodedCases), [](const auto& row) {
    std::string name = row.param.file;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
});

// 5760 bytes: 13 full blocks whose filler runs are 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 4, 2, 2, and 339
// bytes more.
const std::string Layer3File = DataFolder + "/l3_48000_192_stereo_copyright.mp3";

TEST(EncodedFileScan, OneBlockPerColumn) {
    ScanRecorder recorder;
    ScanBlocks(Layer3File, 13, recorder.callbacks());

    // As many columns as full blocks gives one block each: 13 × 417 = 5421 bytes, and the last 339
    // add no value.
    EXPECT_EQ(recorder.scales, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(recorder.values, (std::vector<int>{2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 4, 2, 2}));
}

TEST(EncodedFileScan, FourBlocksPerColumnDropTheLastBlock) {
    ScanRecorder recorder;
    ScanBlocks(Layer3File, 3, recorder.callbacks());

    EXPECT_EQ(recorder.scales, (std::vector<std::int64_t>{4}));
    EXPECT_EQ(recorder.columns, (std::vector<std::int64_t>{0, 1, 2}));
    // Each column keeps the largest of its four blocks: 2,2,2,2 gives 2, then 2,2,4,2 gives 4
    // twice. The thirteenth block would start a fourth column, so its 2 is left out.
    EXPECT_EQ(recorder.values, (std::vector<int>{2, 4, 4}));
    EXPECT_EQ(recorder.yields, 13);
}

} // namespace
