// Decoding four bytes into the thirteen header fields, their texts and the sync flag.

#include "analysis/format/FrameHeader.h"

#include "analysis/form/HeaderDecoder.h"
#include "tests/analysis/CaseName.h"

#include <gtest/gtest.h>
#include <string>

using namespace mpeg;

namespace {

// Sync, version, layer, protection, bitrate, sampling rate, padding, private, mode, joint bands,
// copyright, original, emphasis.
struct DecodeCase {
    // GoogleTest takes only letters, digits and underscores in the name of a parameterised test,
    // and no duplicate within one instantiation, so a new row needs a name that keeps to both.
    const char* name;
    HeaderBytes bytes;
    // Compared as a whole array, so a row must give all thirteen texts in the order above,
    // including those that its bytes are not about.
    FrameTexts texts;
    // Text rather than a number because BitrateIndexText() is compared with it directly; the pure
    // decode's number goes through std::to_string first.
    const char* bitrateIndex;
    // True just for the rows whose first twelve bits are all set; the texts are expected in full
    // either way, since a bad sync does not stop the decoding.
    bool syncOk;
};

const DecodeCase DecodeCases[] = {
    {"Layer3_128k_44100_JointStereo",
     {0xFF, 0xFB, 0x90, 0x64},
     {"Sync ok", "MPEG 1", "Layer 3", "No", "128 kBit/s", "44100 Hz", "No", "No", "Joint-Stereo", "12", "No",
      "Yes", "None"},
     "9",
     true},
    {"SampleRateIndex1_ModeExtension0",
     {0xFF, 0xFB, 0x94, 0x44},
     {"Sync ok", "MPEG 1", "Layer 3", "No", "128 kBit/s", "48000 Hz", "No", "No", "Joint-Stereo", "4", "No",
      "Yes", "None"},
     "9",
     true},
    {"Layer1_NoCrc",
     {0xFF, 0xFF, 0x90, 0x00},
     {"Sync ok", "MPEG 1", "Layer 1", "No", "288 kBit/s", "44100 Hz", "No", "No", "Stereo", "4", "No", "No",
      "None"},
     "9",
     true},
    {"AllZero",
     {0x00, 0x00, 0x00, 0x00},
     {"Sync nicht $FFF", "MPEG 2", "unknown", "Yes", "-1 kBit/s", "22050 Hz", "No", "No", "Stereo", "-1",
      "No", "No", "None"},
     "0",
     false},
    // The sync word's last bit is clear; the rest is an MPEG 2 Layer 3 header, decoded all the same.
    {"ElevenSyncBits",
     {0xFF, 0xE3, 0x90, 0x64},
     {"Sync nicht $FFF", "MPEG 2", "Layer 3", "No", "80 kBit/s", "22050 Hz", "No", "No", "Joint-Stereo", "12",
      "No", "Yes", "None"},
     "9",
     false},
    {"BitrateIndex15_EmphasisCcitt",
     {0xFF, 0xFB, 0xF0, 0x03},
     {"Sync ok", "MPEG 1", "Layer 3", "No", "-1 kBit/s", "44100 Hz", "No", "No", "Stereo", "4", "No", "No",
      "CCITT j.17"},
     "15",
     true},
    {"ReservedSampleRate",
     {0xFF, 0xFB, 0x9C, 0x00},
     {"Sync ok", "MPEG 1", "Layer 3", "No", "128 kBit/s", "-1 Hz", "No", "No", "Stereo", "4", "No", "No",
      "None"},
     "9",
     true},
    // "ID3" and its major version: a tagged file, read as if it were a header.
    {"Id3Tag",
     {0x49, 0x44, 0x33, 0x03},
     {"Sync nicht $FFF", "MPEG 2", "Layer 2", "Yes", "24 kBit/s", "22050 Hz", "Yes", "Yes", "Stereo", "4",
      "No", "No", "CCITT j.17"},
     "3",
     false},
};

// The fixture holds nothing itself. The decoder's module state outlives a single test, so a test
// that reads it has to set it first and may not count on what an earlier row left.
class DecodeHeaderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeHeaderTest, ModuleStateHoldsTextsIndexAndSyncFlag) {
    const DecodeCase& c = GetParam();
    // Stale values from an earlier decode, all of which must be replaced.
    SyncOk = !c.syncOk;
    // No row expects the text "stale" or the bitrate index 7, and the flag above starts as the
    // opposite of the expected one, so a result that DecodeHeader fails to write cannot pass by
    // chance.
    HeaderTexts.fill("stale");
    HeaderFields.BitrateIndex = 7;

    // DecodeHeader takes no argument: its input is HeaderBuffer, which must be filled before the
    // call.
    HeaderBuffer = c.bytes;
    DecodeHeader();

    EXPECT_EQ(HeaderTexts, c.texts);
    EXPECT_EQ(BitrateIndexText(), c.bitrateIndex);
    EXPECT_EQ(SyncOk, c.syncOk);
    EXPECT_EQ(HeaderBuffer, c.bytes) << "decoding must not change the bytes read";
}

// The two decoders are not compared with each other. They agree because both must give the same
// expected row, here through a returned FrameHeader without touching the module state in the test.
TEST_P(DecodeHeaderTest, PureDecodeAgreesWithModuleState) {
    const DecodeCase& c = GetParam();
    const FrameHeader header = decodeFrameHeader(c.bytes);
    EXPECT_EQ(header.texts, c.texts);
    EXPECT_EQ(std::to_string(header.fields.BitrateIndex), c.bitrateIndex);
    EXPECT_EQ(header.syncOk, c.syncOk);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, DecodeHeaderTest, ::testing::ValuesIn(DecodeCases), caseName<DecodeCase>);

// Each field on its own: the bytes set one field to a value whose bits are not symmetric, so a
// field read at the wrong place or with its bits reversed shows.
struct LayoutCase {
    const char* name;
    HeaderBytes bytes;
    // Members that a row leaves out keep their defaults and are compared too, so a bit that leaks
    // into a neighbouring field fails the row as well.
    FrameFields fields;
};

// A field of several bits has rows for single bits at its ends: 0x80 in the first byte is the top
// of the twelve sync bits (0x800), 0x10 in the second is the lowest (0x001). The row with 0x94, or
// 1001 01 00, checks the border between bitrate index 9 and sampling rate index 1. AllOnes lists
// the largest value of each field by position, so it depends on the order of the members.
const LayoutCase LayoutCases[] = {
    {"SyncAll", {0xFF, 0xF0, 0x00, 0x00}, {.Sync = 0xFFF}},
    {"SyncFirstBit", {0x80, 0x00, 0x00, 0x00}, {.Sync = 0x800}},
    {"SyncLastBit", {0x00, 0x10, 0x00, 0x00}, {.Sync = 0x001}},
    {"Version", {0x00, 0x08, 0x00, 0x00}, {.Version = 1}},
    {"LayerLowBit", {0x00, 0x02, 0x00, 0x00}, {.Layer = 1}},
    {"LayerHighBit", {0x00, 0x04, 0x00, 0x00}, {.Layer = 2}},
    {"Protection", {0x00, 0x01, 0x00, 0x00}, {.Protection = 1}},
    {"BitrateIndexLowBit", {0x00, 0x00, 0x10, 0x00}, {.BitrateIndex = 1}},
    {"BitrateIndexHighBit", {0x00, 0x00, 0x80, 0x00}, {.BitrateIndex = 8}},
    {"BitrateAndSampleRate", {0x00, 0x00, 0x94, 0x00}, {.BitrateIndex = 9, .SampleRateIndex = 1}},
    {"SampleRateIndexHighBit", {0x00, 0x00, 0x08, 0x00}, {.SampleRateIndex = 2}},
    {"Padding", {0x00, 0x00, 0x02, 0x00}, {.PaddingBit = 1}},
    {"Private", {0x00, 0x00, 0x01, 0x00}, {.PrivateBit = 1}},
    {"ModeLowBit", {0x00, 0x00, 0x00, 0x40}, {.Mode = 1}},
    {"ModeHighBit", {0x00, 0x00, 0x00, 0x80}, {.Mode = 2}},
    {"ModeExtensionLowBit", {0x00, 0x00, 0x00, 0x10}, {.ModeExtension = 1}},
    {"ModeExtensionHighBit", {0x00, 0x00, 0x00, 0x20}, {.ModeExtension = 2}},
    {"Copyright", {0x00, 0x00, 0x00, 0x08}, {.CopyrightBit = 1}},
    {"Original", {0x00, 0x00, 0x00, 0x04}, {.OriginalBit = 1}},
    {"EmphasisLowBit", {0x00, 0x00, 0x00, 0x01}, {.Emphasis = 1}},
    {"EmphasisHighBit", {0x00, 0x00, 0x00, 0x02}, {.Emphasis = 2}},
    {"AllOnes", {0xFF, 0xFF, 0xFF, 0xFF}, {0xFFF, 1, 3, 1, 15, 3, 1, 1, 3, 3, 1, 1, 3}},
};

class FieldLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FieldLayoutTest, ExtractsEachFieldFromItsBits) {
    EXPECT_EQ(extractFields(GetParam().bytes), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldLayoutTest, ::testing::ValuesIn(LayoutCases), caseName<LayoutCase>);

// Every text of a field value that the edge cases above leave out, and a few they include.
struct FieldTextCase {
    const char* name;
    HeaderBytes bytes;
    // Selects the one text that the row judges; the other twelve are ignored, so the rest of the
    // bytes need not make a usable header.
    HeaderText which;
    const char* text;
};

// Layer codes run against the layer numbers: 0xF2 holds code 1 and reads "Layer 3", 0xF6 holds
// code 3 and reads "Layer 1". Protection is inverted as well, so the clear bit in 0xFA reads
// "Yes".
const FieldTextCase FieldTextCases[] = {
    {"VersionMpeg1", {0xFF, 0xF8, 0x00, 0x00}, HeaderText::Version, "MPEG 1"},
    {"VersionMpeg2", {0xFF, 0xF0, 0x00, 0x00}, HeaderText::Version, "MPEG 2"},
    {"LayerReserved", {0xFF, 0xF0, 0x00, 0x00}, HeaderText::Layer, "unknown"},
    {"Layer3", {0xFF, 0xF2, 0x00, 0x00}, HeaderText::Layer, "Layer 3"},
    {"Layer2", {0xFF, 0xF4, 0x00, 0x00}, HeaderText::Layer, "Layer 2"},
    {"Layer1", {0xFF, 0xF6, 0x00, 0x00}, HeaderText::Layer, "Layer 1"},
    {"ProtectedByCrc", {0xFF, 0xFA, 0x00, 0x00}, HeaderText::Protection, "Yes"},
    {"NotProtected", {0xFF, 0xFB, 0x00, 0x00}, HeaderText::Protection, "No"},
    {"PaddingNo", {0xFF, 0xFB, 0x90, 0x00}, HeaderText::Padding, "No"},
    {"PaddingYes", {0xFF, 0xFB, 0x92, 0x00}, HeaderText::Padding, "Yes"},
    {"PrivateNo", {0xFF, 0xFB, 0x90, 0x00}, HeaderText::Private, "No"},
    {"PrivateYes", {0xFF, 0xFB, 0x91, 0x00}, HeaderText::Private, "Yes"},
    {"ModeStereo", {0xFF, 0xFB, 0x90, 0x00}, HeaderText::Mode, "Stereo"},
    {"ModeJointStereo", {0xFF, 0xFB, 0x90, 0x40}, HeaderText::Mode, "Joint-Stereo"},
    {"ModeDualChannel", {0xFF, 0xFB, 0x90, 0x80}, HeaderText::Mode, "Dual-Channel"},
    {"ModeMono", {0xFF, 0xFB, 0x90, 0xC0}, HeaderText::Mode, "Mono"},
    {"CopyrightNo", {0xFF, 0xFB, 0x90, 0x00}, HeaderText::Copyright, "No"},
    {"CopyrightYes", {0xFF, 0xFB, 0x90, 0x08}, HeaderText::Copyright, "Yes"},
    {"OriginalNo", {0xFF, 0xFB, 0x90, 0x00}, HeaderText::Original, "No"},
    {"OriginalYes", {0xFF, 0xFB, 0x90, 0x04}, HeaderText::Original, "Yes"},
    {"EmphasisNone", {0xFF, 0xFB, 0x90, 0x00}, HeaderText::Emphasis, "None"},
    {"Emphasis50_15", {0xFF, 0xFB, 0x90, 0x01}, HeaderText::Emphasis, "50/15 ms"},
    {"EmphasisReserved", {0xFF, 0xFB, 0x90, 0x02}, HeaderText::Emphasis, "-?-"},
    {"EmphasisCcitt", {0xFF, 0xFB, 0x90, 0x03}, HeaderText::Emphasis, "CCITT j.17"},
};

class FieldTextTest : public ::testing::TestWithParam<FieldTextCase> {};

TEST_P(FieldTextTest, ShowsTheFieldValueAsText) {
    EXPECT_EQ(decodeFrameHeader(GetParam().bytes).text(GetParam().which), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, FieldTextTest, ::testing::ValuesIn(FieldTextCases), caseName<FieldTextCase>);

// The bitrates of ISO/IEC 11172-3 (MPEG 1) and 13818-3 (MPEG 2, lower sampling frequencies) in
// kbit/s for bitrate index 0 (free format) to 15 (forbidden), which have none.
struct BitrateCase {
    const char* name;
    // The header's version bit: 1 for MPEG 1, 0 for MPEG 2.
    int version;
    int layer; // as coded: 3 = Layer I, 2 = Layer II, 1 = Layer III, 0 = reserved
    // The position is the bitrate index, so in the Mpeg1Layer3 row index 9 is 128.
    std::array<int, 16> kbps;
};

// The reserved layer has two different answers: -1 at index 0 and 15 as in every other row, but 0
// for the indexes between.
const BitrateCase BitrateCases[] = {
    {"Mpeg1Layer1", 1, 3, {-1, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1}},
    {"Mpeg1Layer2", 1, 2, {-1, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1}},
    {"Mpeg1Layer3", 1, 1, {-1, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1}},
    {"Mpeg1ReservedLayer", 1, 0, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
    {"Mpeg2Layer1", 0, 3, {-1, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1}},
    {"Mpeg2Layer2", 0, 2, {-1, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}},
    {"Mpeg2Layer3", 0, 1, {-1, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}},
    {"Mpeg2ReservedLayer", 0, 0, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
};

class BitrateTest : public ::testing::TestWithParam<BitrateCase> {};

TEST_P(BitrateTest, EveryIndexOfTheRow) {
    const BitrateCase& c = GetParam();
    for (int index = 0; index < 16; ++index) {
        // 0xF1 sets the last four sync bits and the protection bit, leaving version and layer
        // clear to be filled in. MPEG 1 Layer III gives 0xF1 | 0x08 | 0x02 = 0xFB, and index 9
        // gives 0x90. The casts are needed because braces refuse to narrow an int to a byte.
        const HeaderBytes bytes{0xFF, static_cast<std::uint8_t>(0xF1 | c.version << 3 | c.layer << 1),
                                static_cast<std::uint8_t>(index << 4), 0x00};
        const FrameHeader header = decodeFrameHeader(bytes);
        EXPECT_EQ(header.text(HeaderText::Bitrate), std::to_string(c.kbps[index]) + " kBit/s")
            << "index " << index;
        // The index itself is kept even where it has no bitrate, as at 0 and 15.
        EXPECT_EQ(header.fields.BitrateIndex, index);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BitrateTest, ::testing::ValuesIn(BitrateCases), caseName<BitrateCase>);

struct SampleRateCase {
    const char* name;
    int version;
    int index;
    const char* text;
};

// Index 3 is reserved and gives -1 in both versions; the other MPEG 2 rates are half the MPEG 1
// rate of the same index.
const SampleRateCase SampleRateCases[] = {
    {"Mpeg1Index0", 1, 0, "44100 Hz"}, {"Mpeg1Index1", 1, 1, "48000 Hz"}, {"Mpeg1Index2", 1, 2, "32000 Hz"},
    {"Mpeg1Index3", 1, 3, "-1 Hz"},    {"Mpeg2Index0", 0, 0, "22050 Hz"}, {"Mpeg2Index1", 0, 1, "24000 Hz"},
    {"Mpeg2Index2", 0, 2, "16000 Hz"}, {"Mpeg2Index3", 0, 3, "-1 Hz"},
};

class SampleRateTest : public ::testing::TestWithParam<SampleRateCase> {};

TEST_P(SampleRateTest, ChosenByVersionAndIndex) {
    const SampleRateCase& c = GetParam();
    // Layer III at bitrate index 9, with the index's neighbours (bitrate, padding) set around it.
    const HeaderBytes bytes{0xFF, static_cast<std::uint8_t>(0xF3 | c.version << 3),
                            static_cast<std::uint8_t>(0x92 | c.index << 2), 0x00};
    // Version 1 and index 1 make the bytes FF FB 96 00, expected as "48000 Hz". The set bits on
    // both sides of the index would change it if it were read one place off.
    EXPECT_EQ(decodeFrameHeader(bytes).text(HeaderText::SamplingRate), c.text);
}

INSTANTIATE_TEST_SUITE_P(Rates, SampleRateTest, ::testing::ValuesIn(SampleRateCases),
                         caseName<SampleRateCase>);

struct JointBandsCase {
    const char* name;
    int layer; // as coded
    // The position is the mode extension; for a known layer the text is four times one more than
    // it, so extension 2 gives "12".
    std::array<const char*, 4> byModeExtension;
};

const JointBandsCase JointBandsCases[] = {
    {"Layer1", 3, {"4", "8", "12", "16"}},
    {"Layer2", 2, {"4", "8", "12", "16"}},
    {"Layer3", 1, {"4", "8", "12", "16"}},
    {"ReservedLayer", 0, {"-1", "-1", "-1", "-1"}},
};

class JointBandsTest : public ::testing::TestWithParam<JointBandsCase> {};

// Each row covers 32 headers: four modes, four extensions, two versions. The extension has a
// meaning in joint stereo alone, yet the text is expected for stereo and mono too.
TEST_P(JointBandsTest, ShownForEveryModeExtensionWhateverTheMode) {
    const JointBandsCase& c = GetParam();
    for (int mode = 0; mode < 4; ++mode) {
        for (int extension = 0; extension < 4; ++extension) {
            for (const int version : {0, 1}) {
                const HeaderBytes bytes{0xFF, static_cast<std::uint8_t>(0xF1 | version << 3 | c.layer << 1),
                                        0x90, static_cast<std::uint8_t>(mode << 6 | extension << 4 | 0x0F)};
                EXPECT_EQ(decodeFrameHeader(bytes).text(HeaderText::JointBands), c.byModeExtension[extension])
                    << "mode " << mode << ", mode extension " << extension << ", version " << version;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, JointBandsTest, ::testing::ValuesIn(JointBandsCases),
                         caseName<JointBandsCase>);

} // namespace
