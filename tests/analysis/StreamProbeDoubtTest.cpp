// What the stream prober doubts: sizes, headers and frames that lie. Tags whose sizes nothing
// confirms, junk made of header-like words, chains of empty tags, frames too short or too long
// for their kind, chains that end at the end of the audio, and the figures that must come from
// the audio frames alone (mode, average bitrate).

#include "analysis/walk/StreamProbe.h"
#include "tests/analysis/CaseName.h"
#include "tests/analysis/StreamBuilder.h"
#include "tests/analysis/StreamPrinters.h"
#include "tests/support/TempFolder.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

// A table row in gtest's messages: its name, in place of its bytes.
template <class Case>
requires requires(const Case& row) {
    row.name;
}
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

constexpr std::uint32_t Mpeg1L3At128 = 0xFFFB9064;       // 44100 Hz, joint stereo, 417 bytes
constexpr std::uint32_t Mpeg1L3At128Padded = 0xFFFB9264; // 418 bytes
constexpr std::uint32_t Mpeg1L3At64 = 0xFFFB5064;        // 208 bytes

StreamInfo probe(const TempFolder& folder, const std::vector<std::uint8_t>& bytes) {
    return probeStream(folder.write("stream.mp3", bytes));
}

// ---------------------------------------------------------------------------------------------
// Input that lies: each of these once made the walk report what is not there. Small versions of
// them are in the fuzz target's corpus (fuzz/seeds/probe-*).

// 20 whole frames, then an APEv2 footer alone that claims a tag of 3000 bytes with no items and
// a header before them that is not there. Nothing confirms that size, so it takes no frame: the
// 32 bytes are no tag but junk after the audio.
std::vector<std::uint8_t> apeFooterAlone() {
    return StreamBuilder()
        .frames(Mpeg1L3At128, 20)
        .raw({'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X',  0xD0, 0x07, 0, 0, 0xB8, 0x0B, 0, 0,  // 2000, 3000
              0,   0,   0,   0,   0,   0,   0,   0x80, 0,    0,    0, 0, 0,    0,    0, 0}) // 0 items, header
        .bytes();
}

// 2 MB of random words that all begin FF Ex: MPEG 2.5 (or reserved) headers of every layer,
// bitrate and sampling rate, one after the other, of which no three follow each other as frames
// do. The free-format length search of a candidate finds the next such header soon; that header
// alone, cut short by the end of the file, once confirmed a free-format stream.
std::vector<std::uint8_t> headerLikeJunk() {
    std::mt19937 random(20240611);
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t Words = 500000;
    bytes.reserve(4 * Words);
    for (std::size_t i = 0; i < Words; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        bytes.insert(bytes.end(), {0xFF, static_cast<std::uint8_t>(0xE0 | (bits >> 16 & 0x0F)),
                                   static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)});
    }
    return bytes;
}

// 2,000,000 ID3v2.3 headers of empty tags, back to back (20 MB). Each is a tag; a list of them
// all once took gigabytes in the report.
constexpr std::int64_t ChainLength = 2000000;
std::vector<std::uint8_t> emptyId3v2Chain() {
    const std::vector<std::uint8_t> header{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(header.size() * ChainLength);
    for (std::int64_t i = 0; i < ChainLength; ++i)
        bytes.insert(bytes.end(), header.begin(), header.end());
    return bytes;
}

std::vector<TagInfo> listedChain() {
    std::vector<TagInfo> tags;
    for (std::int64_t i = 0; i < MaxListedLeadingTags; ++i)
        tags.push_back({"ID3v2.3", 10 * i, 10});
    return tags;
}

struct LyingCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> build;
    std::optional<std::int64_t> firstFrame;
    std::int64_t frames;
    bool truncated;
    std::vector<SyncLoss> syncLosses;
    std::vector<TagInfo> tags;
    std::int64_t id3v2Count;
};

const LyingCase LyingCases[] = {
    {"ApeFooterAlone", apeFooterAlone, 0, 20, false, {{20 * 417, 32}}, {}, 0},
    {"HeaderLikeJunk", headerLikeJunk, std::nullopt, 0, false, {}, {}, 0},
    {"EmptyId3v2Chain", emptyId3v2Chain, std::nullopt, 0, false, {}, listedChain(), ChainLength},
};

class LyingInputTest : public ::testing::TestWithParam<LyingCase> {
protected:
    TempFolder folder_;
};

TEST_P(LyingInputTest, IsNotBelieved) {
    const LyingCase& c = GetParam();
    const StreamInfo info = probe(folder_, c.build());

    EXPECT_EQ(info.firstFrameOffset, c.firstFrame);
    EXPECT_EQ(info.frames, c.frames);
    EXPECT_EQ(info.truncatedLastFrame(), c.truncated);
    EXPECT_EQ(info.syncLosses, c.syncLosses);
    EXPECT_EQ(info.tags, c.tags);
    EXPECT_EQ(info.id3v2Count, c.id3v2Count);
}

INSTANTIATE_TEST_SUITE_P(Inputs, LyingInputTest, ::testing::ValuesIn(LyingCases), caseName<LyingCase>);

// A stop request is heard inside a chain of tags, not only once the chain has been read.
TEST(StreamProbeStop, EndsAChainOfTags) {
    const TempFolder folder;
    const std::string name = folder.write("chain.mp3", emptyId3v2Chain());
    std::stop_source stop;
    stop.request_stop();

    const StreamInfo info = probeStream(name, {.stop = stop.get_token()});

    EXPECT_LT(info.id3v2Count, 1000);
    EXPECT_FALSE(info.firstFrameOffset);
}

// ---------------------------------------------------------------------------------------------
// The bounds of a free-format frame, by layer, version and mode: the shortest holds header, CRC
// and side information or bit allocation (a frame of silence), the longest is 640 kbit/s.

struct BoundCase {
    const char* name;
    std::uint32_t header;
    int length;
    std::int64_t frames; // of the 8 built
};

const BoundCase BoundCases[] = {
    // Header, CRC and 32 bytes of side information.
    {"Mpeg1Layer3StereoCrcShortest", 0xFFFA0000, 38, 8},
    // Header and 9 bytes of side information: shorter than the old bound of 15 for every kind.
    {"Mpeg25Layer3MonoShortest", 0xFFE308C0, 13, 8},
    // Header and 2 * 4 + 6 * 3 bits of allocation (table B.2c), in whole bytes.
    {"Mpeg1Layer2MonoShortest", 0xFFFD00C0, 8, 8},
    // Header and 4 bits for each of 4 subbands in two channels and 28 in one: 22 bytes, 24 in
    // whole slots.
    {"Mpeg1Layer1JointStereoShortest", 0xFFFF0040, 24, 8},
    // MPEG 2.5 at 8 kHz holds the longest frames: Layer II 1152 / 8 * 640000 / 8000 = 11520
    // bytes, Layer I 384 / 8 * 640000 / 8000, Layer III half as long as Layer II.
    {"Mpeg25Layer2Longest", 0xFFE508C0, 11520, 8},
    {"Mpeg25Layer2LongestPadded", 0xFFE50AC0, 11521, 8},
    {"Mpeg25Layer2Longer", 0xFFE508C0, 11521, 0},
    {"Mpeg25Layer1Longest", 0xFFE708C0, 3840, 8},
    {"Mpeg25Layer1Longer", 0xFFE708C0, 3844, 0},
    {"Mpeg25Layer3Longest", 0xFFE308C0, 5760, 8},
    {"Mpeg25Layer3Longer", 0xFFE308C0, 5761, 0},
};

class FreeFormatBoundTest : public ::testing::TestWithParam<BoundCase> {
protected:
    TempFolder folder_;
};

TEST_P(FreeFormatBoundTest, TakesFramesFromTheShortestToTheLongest) {
    const BoundCase& c = GetParam();
    const StreamInfo info = probe(folder_, StreamBuilder().frames(c.header, 8, c.length).bytes());

    EXPECT_EQ(info.frames, c.frames);
    if (c.frames != 0) {
        EXPECT_EQ(info.firstFrameOffset, 0);
        EXPECT_EQ(info.bitrateMode, BitrateMode::FreeFormat);
        EXPECT_TRUE(info.syncLosses.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, FreeFormatBoundTest, ::testing::ValuesIn(BoundCases), caseName<BoundCase>);

// Frames one step shorter than their kind's shortest are no frames of that length (the walk may
// take two of them for one longer frame: a free-format stream says nothing else of its length).
// A CRC is never checked over more bytes than its frame holds.
struct ShortCase {
    const char* name;
    std::uint32_t header;
    int length;
    int shortest;
};

const ShortCase ShortCases[] = {
    // 20-byte frames with a CRC over header bytes, CRC and 32 bytes of side information.
    {"Mpeg1Layer3StereoCrc", 0xFFFA0000, 20, 38},
    {"Mpeg1Layer3Mono", 0xFFFB00C0, 20, 21},
    {"Mpeg2Layer3Stereo", 0xFFF30000, 20, 21},
    {"Mpeg1Layer1Stereo", 0xFFFF0000, 32, 36},
    {"Mpeg1Layer1Mono", 0xFFFF00C0, 16, 20},
    // 2 * 75 bits of allocation (the table of MPEG 2 and 2.5), header and CRC.
    {"Mpeg2Layer2StereoCrc", 0xFFF40000, 24, 25},
};

class TooShortFrameTest : public ::testing::TestWithParam<ShortCase> {
protected:
    TempFolder folder_;
};

TEST_P(TooShortFrameTest, AreNoFramesOfThatLength) {
    const ShortCase& c = GetParam();
    const StreamBuilder stream = StreamBuilder().frames(c.header, 50, c.length);
    const StreamInfo info = probe(folder_, stream.bytes());

    EXPECT_LE(info.frames * c.shortest, stream.size());
    EXPECT_LE(info.crc.checked * c.shortest, stream.size());
}

INSTANTIATE_TEST_SUITE_P(Frames, TooShortFrameTest, ::testing::ValuesIn(ShortCases), caseName<ShortCase>);

// ---------------------------------------------------------------------------------------------
// Chains of fewer than four frames, where the audio ends. A frame or two of a real stream end
// there with the same header (but for padding); junk that passes for one rarely does.

struct EndCase {
    const char* name;
    StreamBuilder stream;
    std::optional<std::int64_t> firstFrame;
    std::int64_t frames;
    bool truncated;
};

const EndCase EndCases[] = {
    // A free-format frame and the header its length search found, cut short by the end: nothing
    // but that header says how long the frame is.
    {"FreeFormatFrameThenACutOne",
     StreamBuilder().junk(100).frames(0xFFFB0064, 1, 500).frames(0xFFFB0064, 1, 100), std::nullopt, 0, false},
    // Frames too short for their side information (MPEG 1 Layer III stereo: 36 bytes at the
    // least) ending in a cut one.
    {"ShortFreeFormatFramesThenACutOne",
     StreamBuilder().junk(100).frames(0xFFFB0004, 2, 20).frames(0xFFFB0004, 1, 10), std::nullopt, 0, false},
    // Two whole free-format frames ending with the audio: the second one's header confirms the
    // length that the first one's search measured.
    {"FreeFormatFramesToTheEnd", StreamBuilder().junk(100).frames(0xFFFB0064, 3, 500), 100, 3, false},
    {"FrameThenACutOneOfAnotherBitrate",
     StreamBuilder().junk(100).frames(Mpeg1L3At128, 1).frames(Mpeg1L3At64, 1).cut(100), std::nullopt, 0,
     false},
    {"FrameThenACutPaddedOne",
     StreamBuilder().junk(100).frames(Mpeg1L3At128, 1).frames(Mpeg1L3At128Padded, 1).cut(100), 100, 1, true},
    // A frame alone is a stream only where it is all the audio.
    {"FrameAloneAfterJunk", StreamBuilder().junk(100).frames(Mpeg1L3At128, 1), std::nullopt, 0, false},
    {"FrameAloneAfterATag", StreamBuilder().id3v2(3, 90).frames(Mpeg1L3At128, 1), 100, 1, false},
};

class ChainEndTest : public ::testing::TestWithParam<EndCase> {
protected:
    TempFolder folder_;
};

TEST_P(ChainEndTest, ConfirmsOnlyFramesThatRepeatTheFirst) {
    const EndCase& c = GetParam();
    const StreamInfo info = probe(folder_, c.stream.bytes());

    EXPECT_EQ(info.firstFrameOffset, c.firstFrame);
    EXPECT_EQ(info.frames, c.frames);
    EXPECT_EQ(info.truncatedLastFrame(), c.truncated);
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainEndTest, ::testing::ValuesIn(EndCases), caseName<EndCase>);

// ---------------------------------------------------------------------------------------------
// Figures of the audio frames alone.

// 16-bit PCM that is nearly silent reads as Layer I headers every few bytes (FF FF 00 00: MPEG 1
// Layer I, free format, 44.1 kHz, stereo); their bit allocation holds the forbidden 1111.
TEST(StreamProbeFigures, PcmNearSilenceIsNoStream) {
    const TempFolder folder;
    StreamBuilder pcm;
    for (int i = 0; i < 4000; ++i)
        pcm.raw({0xFF, 0xFF, 0x00, 0x00});

    const StreamInfo info = probe(folder, pcm.bytes());

    EXPECT_FALSE(info.firstFrameOffset);
    EXPECT_EQ(info.frames, 0);
}

// The average is the mean of the frames' bitrates, so it lies between the lowest and the highest:
// 32 kbit/s Layer I frames at 44.1 kHz are 8.7 slots long, 8 slots (32 bytes) or 9 (36) with
// padding, and their bytes over their time would give 29 or 33 kbit/s.
struct AverageCase {
    const char* name;
    std::uint32_t header;
};

const AverageCase AverageCases[] = {
    {"Unpadded", 0xFFFF10C0},
    {"Padded", 0xFFFF12C0},
};

class AverageBitrateTest : public ::testing::TestWithParam<AverageCase> {
protected:
    TempFolder folder_;
};

TEST_P(AverageBitrateTest, LiesBetweenMinAndMax) {
    const StreamInfo info = probe(folder_, StreamBuilder().frames(GetParam().header, 10).bytes());

    ASSERT_EQ(info.frames, 10);
    EXPECT_EQ(info.minBitrate, 32);
    EXPECT_EQ(info.maxBitrate, 32);
    EXPECT_EQ(info.averageBitrate, 32);
}

INSTANTIATE_TEST_SUITE_P(Layer1At32, AverageBitrateTest, ::testing::ValuesIn(AverageCases),
                         caseName<AverageCase>);

// The stream's mode is that of most audio frames; the info frame's header is not audio.
constexpr std::uint32_t StereoL3At128 = 0xFFFB9004, DualL3At128 = 0xFFFB9084;

struct ModeCase {
    const char* name;
    StreamBuilder stream;
    int mode; // as the header codes it
    std::array<std::int64_t, 4> modeFrames;
};

// A first frame whose header says stereo and that holds an Info tag in place of audio.
StreamBuilder infoFrameSayingStereo() {
    return StreamBuilder().frames(StereoL3At128, 1).at(36, {'I', 'n', 'f', 'o', 0, 0, 0, 0});
}

const ModeCase ModeCases[] = {
    {"InfoFrameSaysStereo", infoFrameSayingStereo().frames(Mpeg1L3At128, 8), 1, {0, 8, 0, 0}},
    {"MostFramesJointStereo",
     StreamBuilder().frames(StereoL3At128, 2).frames(Mpeg1L3At128, 5),
     1,
     {2, 5, 0, 0}},
    {"MostFramesStereo", StreamBuilder().frames(Mpeg1L3At128, 1).frames(StereoL3At128, 8), 0, {8, 1, 0, 0}},
    // Among modes as frequent, the first audio frame's.
    {"AsManyOfEach",
     StreamBuilder().frames(DualL3At128, 3).frames(StereoL3At128, 3).frames(Mpeg1L3At128, 3),
     2,
     {3, 3, 3, 0}},
};

class StreamModeTest : public ::testing::TestWithParam<ModeCase> {
protected:
    TempFolder folder_;
};

TEST_P(StreamModeTest, IsThatOfMostAudioFrames) {
    const ModeCase& c = GetParam();
    const StreamInfo info = probe(folder_, c.stream.bytes());

    EXPECT_EQ(info.firstFrameOffset, 0);
    EXPECT_EQ(info.mode, static_cast<ChannelMode>(c.mode));
    EXPECT_EQ(info.modeFrames, c.modeFrames);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamModeTest, ::testing::ValuesIn(ModeCases), caseName<ModeCase>);

} // namespace
