// The frame walk of the stream prober on streams built here frame by frame: where the first
// frame is, what is counted, where the chain breaks and how the walk finds it again.

#include "analysis/walk/StreamProbe.h"

#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameShape.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/WalkListener.h"
#include "tests/analysis/ErrorCapture.h"
#include "tests/analysis/StreamBuilder.h"
#include "tests/support/TempFolder.h"

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace mpeg;

namespace {

// Headers of the frames the streams are built from, and their lengths.
constexpr std::uint32_t Mpeg1L3At128 = 0xFFFB9064;       // 44100 Hz, 417 bytes
constexpr std::uint32_t Mpeg1L3At128Padded = 0xFFFB9264; // 418 bytes
constexpr std::uint32_t Mpeg1L3At64 = 0xFFFB5064;        // 44100 Hz, 208 bytes
constexpr std::uint32_t Mpeg1L3At48kHz = 0xFFFB9464;     // 128 kbit/s, 384 bytes
constexpr std::uint32_t Mpeg25L3At16 = 0xFFE32864;       // 8000 Hz, 144 bytes
constexpr std::uint32_t Mpeg2L2At64 = 0xFFF584C4;        // 24000 Hz, 384 bytes
constexpr std::uint32_t Mpeg1L1At288 = 0xFFFF9000;       // 44100 Hz, 78 slots of 4 bytes
constexpr std::uint32_t FreeFormatL3 = 0xFFFB0064;       // 44100 Hz, length from the stream
constexpr std::uint32_t FreeFormatL3Padded = 0xFFFB0264;
constexpr std::uint32_t FreeFormatL1 = 0xFFFF0000; // 44100 Hz, slots of 4 bytes
constexpr std::uint32_t FreeFormatL1Padded = 0xFFFF0200;

double seconds(std::int64_t frames, int samplesPerFrame, int samplingRate) {
    return static_cast<double>(frames) * samplesPerFrame / samplingRate;
}

class StreamProbeTest : public ::testing::Test {
protected:
    StreamInfo probe(const StreamBuilder& stream) {
        return probeStream(folder_.write("stream.mp3", stream.bytes()));
    }

    TempFolder folder_;
};

TEST_F(StreamProbeTest, CountsAConstantBitrateStreamFromItsFirstByte) {
    const StreamInfo info = probe(StreamBuilder().frames(Mpeg1L3At128, 10));

    ASSERT_EQ(info.firstFrameOffset, 0);
    EXPECT_EQ(info.firstFrame.version, MpegVersion::Mpeg1);
    EXPECT_EQ(info.firstFrame.layer, 3);
    EXPECT_EQ(info.firstFrame.samplingRate, 44100);
    EXPECT_EQ(info.firstFrame.mode, ChannelMode::JointStereo);
    EXPECT_EQ(info.frames, 10);
    EXPECT_DOUBLE_EQ(info.durations.frames, seconds(10, 1152, 44100));
    EXPECT_EQ(info.bitrateMode, BitrateMode::Cbr);
    EXPECT_EQ(info.averageBitrate, 128);
    EXPECT_EQ(info.minBitrate, 128);
    EXPECT_EQ(info.maxBitrate, 128);
    EXPECT_EQ(info.skippedBeforeFirstFrame, 0);
    EXPECT_TRUE(info.syncLosses.empty());
    EXPECT_FALSE(info.truncatedLastFrame());
    EXPECT_TRUE(info.tags.empty());
    EXPECT_FALSE(info.info);
}

// Frames of every layer and version, each with its own samples per frame.
struct KindCase {
    const char* name;
    std::uint32_t header;
    MpegVersion version;
    int layer;
    int samplingRate;
    int samplesPerFrame;
    int bitrate;
};

const KindCase KindCases[] = {
    {"Mpeg1Layer3", Mpeg1L3At128, MpegVersion::Mpeg1, 3, 44100, 1152, 128},
    {"Mpeg1Layer3At48kHz", Mpeg1L3At48kHz, MpegVersion::Mpeg1, 3, 48000, 1152, 128},
    {"Mpeg25Layer3", Mpeg25L3At16, MpegVersion::Mpeg25, 3, 8000, 576, 16},
    {"Mpeg2Layer2", Mpeg2L2At64, MpegVersion::Mpeg2, 2, 24000, 1152, 64},
    {"Mpeg1Layer1", Mpeg1L1At288, MpegVersion::Mpeg1, 1, 44100, 384, 288},
};

class FrameKindTest : public StreamProbeTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FrameKindTest, TakesSamplesPerFrameFromVersionAndLayer) {
    const KindCase& kind = GetParam();
    const StreamInfo info = probe(StreamBuilder().junk(7).frames(kind.header, 12));

    ASSERT_EQ(info.firstFrameOffset, 7);
    EXPECT_EQ(info.skippedBeforeFirstFrame, 7);
    EXPECT_EQ(info.firstFrame.version, kind.version);
    EXPECT_EQ(info.firstFrame.layer, kind.layer);
    EXPECT_EQ(info.firstFrame.samplingRate, kind.samplingRate);
    EXPECT_EQ(info.frames, 12);
    EXPECT_DOUBLE_EQ(info.durations.frames, seconds(12, kind.samplesPerFrame, kind.samplingRate));
    // Whole frames hold whole bytes, so the bitrate they give is the nominal one rounded.
    EXPECT_NEAR(info.averageBitrate, kind.bitrate, 1);
    EXPECT_EQ(info.minBitrate, kind.bitrate);
    EXPECT_TRUE(info.syncLosses.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameKindTest, ::testing::ValuesIn(KindCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StreamProbeTest, PaddedFramesKeepTheStreamConstant) {
    StreamBuilder stream;
    for (int i = 0; i < 6; ++i)
        stream.frames(Mpeg1L3At128, 1).frames(Mpeg1L3At128Padded, 1);

    const StreamInfo info = probe(stream);

    EXPECT_EQ(info.frames, 12);
    EXPECT_EQ(info.bitrateMode, BitrateMode::Cbr);
    EXPECT_EQ(info.averageBitrate, 128);
    EXPECT_TRUE(info.syncLosses.empty());
}

TEST_F(StreamProbeTest, MixedBitratesMakeAVariableStream) {
    const StreamInfo info =
        probe(StreamBuilder().frames(Mpeg1L3At128, 4).frames(Mpeg1L3At64, 6).frames(Mpeg1L3At128, 2));

    EXPECT_EQ(info.frames, 12);
    EXPECT_EQ(info.bitrateMode, BitrateMode::Vbr);
    EXPECT_EQ(info.minBitrate, 64);
    EXPECT_EQ(info.maxBitrate, 128);
    // Bytes over time: 6 * 417 + 6 * 208 bytes in 12 frames of 1152 samples.
    const double expected = (6.0 * 417 + 6.0 * 208) * 8 / seconds(12, 1152, 44100) / 1000;
    EXPECT_EQ(info.averageBitrate, std::lround(expected));
}

TEST_F(StreamProbeTest, FreeFormatTakesItsLengthFromTheNextHeader) {
    // 1306 bytes at 44100 Hz are 1306 * 8 * 44100 / 1152 = 399960 bit/s.
    StreamBuilder stream;
    for (int i = 0; i < 5; ++i)
        stream.frames(FreeFormatL3, 1, 1306).frames(FreeFormatL3Padded, 1, 1307);

    const StreamInfo info = probe(stream);

    ASSERT_EQ(info.firstFrameOffset, 0);
    EXPECT_EQ(info.frames, 10);
    EXPECT_EQ(info.bitrateMode, BitrateMode::FreeFormat);
    EXPECT_EQ(info.minBitrate, 400);
    EXPECT_EQ(info.maxBitrate, 400);
    EXPECT_EQ(info.averageBitrate, 400);
    EXPECT_TRUE(info.syncLosses.empty());
    EXPECT_FALSE(info.truncatedLastFrame());
}

TEST_F(StreamProbeTest, FreeFormatFramesOfAnotherLengthBreakTheChain) {
    const StreamInfo info =
        probe(StreamBuilder().frames(FreeFormatL3, 5, 1306).frames(FreeFormatL3, 5, 1000));

    // The first 1000-byte frame begins where the 1306-byte ones end, so it is taken for one more
    // of them: the chain breaks 1306 bytes into it, 306 bytes into the second. The walk measures
    // the new length at the third and counts the rest.
    EXPECT_EQ(info.frames, 5 + 1 + 3);
    EXPECT_EQ(info.syncLosses, (std::vector<SyncLoss>{{5 * 1306 + 1306, 1000 - 306}}));
    EXPECT_EQ(info.bitrateMode, BitrateMode::FreeFormat);
    EXPECT_EQ(info.minBitrate, std::lround(1000 * 8 * 44100 / 1152.0 / 1000));
}

TEST_F(StreamProbeTest, FreeFormatLayer1CountsWholeSlots) {
    // 400 bytes are 100 slots; a padded frame has one slot more.
    StreamBuilder stream;
    for (int i = 0; i < 3; ++i)
        stream.frames(FreeFormatL1Padded, 1, 404).frames(FreeFormatL1, 1, 400);

    const StreamInfo info = probe(stream);

    ASSERT_EQ(info.firstFrameOffset, 0);
    EXPECT_EQ(info.frames, 6);
    EXPECT_TRUE(info.syncLosses.empty());
    EXPECT_EQ(info.minBitrate, std::lround(400 * 8 * 44100 / 384.0 / 1000));
}

TEST_F(StreamProbeTest, FreeFormatFramesAreNeverShorterThanHeaderAndSideInformation) {
    // A padded frame 15 bytes before the next header leaves 11 (Layer I) or 14 (Layer III)
    // bytes for the unpadded frames: too short to hold header, CRC and side information, so they
    // are not frames of that length. (The walk may still take every few headers for one longer
    // frame; the stream is nonsense either way.)
    const std::vector<StreamBuilder> streams{
        StreamBuilder().frames(FreeFormatL1Padded, 1, 15).frames(FreeFormatL1, 200, 11),
        StreamBuilder().frames(FreeFormatL3Padded, 1, 15).frames(FreeFormatL3, 200, 14),
    };
    for (const StreamBuilder& stream : streams) {
        const StreamInfo info = probe(stream);
        EXPECT_LE(info.frames * 15, stream.size());
    }
}

TEST_F(StreamProbeTest, ListsLeadingTagsAndFindsTheFrameBehindThem) {
    StreamBuilder stream;
    stream.id3v2(3, 2000).id3v2(4, 300, true).id3v2(2, 50);
    const std::int64_t tagsEnd = stream.size();
    stream.frames(Mpeg1L3At128, 8);

    const StreamInfo info = probe(stream);

    const std::vector<TagInfo> expected{{"ID3v2.3", 0, 2010}, {"ID3v2.4", 2010, 320}, {"ID3v2.2", 2330, 60}};
    EXPECT_EQ(info.tags, expected);
    EXPECT_EQ(info.firstFrameOffset, tagsEnd);
    EXPECT_EQ(info.skippedBeforeFirstFrame, 0);
    EXPECT_EQ(info.frames, 8);
}

TEST_F(StreamProbeTest, AFalseSyncBeforeTheStreamIsSkipped) {
    // A valid header with no frame behind it where it says the next one begins.
    StreamBuilder stream;
    stream.id3v2(3, 100).junk(20).raw({0xFF, 0xFB, 0x90, 0x64}).junk(300).frames(Mpeg1L3At128, 6);

    const StreamInfo info = probe(stream);

    EXPECT_EQ(info.firstFrameOffset, 110 + 20 + 4 + 300);
    EXPECT_EQ(info.skippedBeforeFirstFrame, 324);
    EXPECT_EQ(info.frames, 6);
}

TEST_F(StreamProbeTest, JunkBetweenFramesIsASyncLossAtItsOffset) {
    const StreamInfo info = probe(StreamBuilder().frames(Mpeg1L3At128, 5).junk(517).frames(Mpeg1L3At128, 5));

    EXPECT_EQ(info.frames, 10);
    EXPECT_EQ(info.syncLosses, (std::vector<SyncLoss>{{5 * 417, 517}}));
    EXPECT_FALSE(info.truncatedLastFrame());
}

TEST_F(StreamProbeTest, JunkThatHoldsAFalseSyncIsSkippedWhole) {
    StreamBuilder stream;
    stream.frames(Mpeg1L3At128, 5).junk(40).raw({0xFF, 0xFB, 0x90, 0x64}).junk(60).frames(Mpeg1L3At128, 5);

    const StreamInfo info = probe(stream);

    EXPECT_EQ(info.frames, 10);
    EXPECT_EQ(info.syncLosses, (std::vector<SyncLoss>{{5 * 417, 104}}));
}

TEST_F(StreamProbeTest, JunkAtTheEndIsASyncLossToTheEnd) {
    const StreamInfo info = probe(StreamBuilder().frames(Mpeg1L3At128, 5).junk(50));

    EXPECT_EQ(info.frames, 5);
    EXPECT_EQ(info.syncLosses, (std::vector<SyncLoss>{{5 * 417, 50}}));
}

TEST_F(StreamProbeTest, AFrameCutShortAtTheEndIsTruncatedNotCounted) {
    const StreamInfo info = probe(StreamBuilder().frames(Mpeg1L3At128, 6).cut(217));

    EXPECT_EQ(info.frames, 5);
    EXPECT_TRUE(info.truncatedLastFrame());
    EXPECT_TRUE(info.syncLosses.empty());
}

TEST_F(StreamProbeTest, AnotherStreamBehindTheFirstIsNotCountedWithIt) {
    const StreamInfo info = probe(StreamBuilder().frames(Mpeg1L3At128, 5).frames(Mpeg1L3At48kHz, 5));

    EXPECT_EQ(info.frames, 5);
    // The chain breaks where the other stream begins: a change of stream, not junk.
    EXPECT_EQ(info.syncLosses, (std::vector<SyncLoss>{{5 * 417, 5 * 384, true}}));
    EXPECT_EQ(info.streamChanges, (Occurrences{1, 5 * 417}));
}

// Short files: a chain that ends exactly at the end of the file confirms its frames.
struct ShortCase {
    const char* name;
    int frames;
    int cut;
    std::optional<std::int64_t> firstFrame;
    std::int64_t counted;
    bool truncated;
};

const ShortCase ShortCases[] = {
    {"OneWholeFrame", 1, 0, 0, 1, false},           {"TwoWholeFrames", 2, 0, 0, 2, false},
    {"TwoFramesTheSecondCut", 2, 100, 0, 1, true},  {"OneFrameCut", 1, 100, std::nullopt, 0, false},
    {"NoFrameAtAll", 0, 0, std::nullopt, 0, false},
};

class ShortStreamTest : public StreamProbeTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortStreamTest, ConfirmsWhatEndsWithTheFile) {
    const ShortCase& c = GetParam();
    const StreamInfo info = probe(StreamBuilder().frames(Mpeg1L3At128, c.frames).cut(c.cut));

    EXPECT_EQ(info.firstFrameOffset, c.firstFrame);
    EXPECT_EQ(info.frames, c.counted);
    EXPECT_EQ(info.truncatedLastFrame(), c.truncated);
}

INSTANTIATE_TEST_SUITE_P(Short, ShortStreamTest, ::testing::ValuesIn(ShortCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StreamProbeTest, ALoneHeaderIsNoStream) {
    const StreamInfo info = probe(StreamBuilder().frames(Mpeg1L3At128, 1).junk(2000));

    EXPECT_FALSE(info.firstFrameOffset);
    EXPECT_EQ(info.frames, 0);
    EXPECT_EQ(info.skippedBeforeFirstFrame, 0);
    EXPECT_TRUE(info.syncLosses.empty());
    EXPECT_EQ(info.averageBitrate, 0);
}

TEST_F(StreamProbeTest, AHeaderWhoseTagSizePassesTheEndIsNoTag) {
    // The header claims 1 MiB; the file holds the header and the frames. The frames are found,
    // and the header's ten bytes are skipped on the way like any other bytes that are no frame.
    StreamBuilder stream;
    stream.id3v2(3, 1u << 20 | 1).frames(Mpeg1L3At128, 6);

    const StreamInfo info = probe(stream);

    EXPECT_TRUE(info.tags.empty());
    EXPECT_EQ(info.firstFrameOffset, 10);
    EXPECT_EQ(info.skippedBeforeFirstFrame, 10);
    EXPECT_EQ(info.frames, 6);
}

TEST_F(StreamProbeTest, ABigFileOfZerosIsSearchedWholeAndHoldsNoFrame) {
    // Sparse: 64 MiB that read as zeros, then a stream.
    const std::string name = folder_ / "sparse.mp3";
    const StreamBuilder frames = StreamBuilder().frames(Mpeg1L3At128, 20);
    constexpr off_t Gap = off_t{64} << 20;
    {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, frames.bytes().data(), frames.bytes().size(), Gap),
                  static_cast<ssize_t>(frames.bytes().size()));
        ::close(fd);
    }

    const StreamInfo info = probeStream(name);

    EXPECT_EQ(info.firstFrameOffset, Gap);
    EXPECT_EQ(info.skippedBeforeFirstFrame, Gap);
    EXPECT_EQ(info.frames, 20);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(probeStream(name, {.stop = stop.get_token()}).firstFrameOffset);
}

TEST_F(StreamProbeTest, StopsAWalkThatIsUnderWay) {
    // Through a pipe, so that the stop is asked for while the walk is surely under way: the
    // first half of the stream is written (and so read), then the stop, then the second half.
    const std::string name = folder_ / "pipe";
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    const int fd = ::open(name.c_str(), O_RDWR); // a writer from the start, see ReadsAPipeToItsEnd
    ASSERT_GE(fd, 0);
    constexpr int Half = 30000;
    const StreamBuilder half = StreamBuilder().frames(Mpeg1L3At128, Half);

    std::stop_source stop;
    std::atomic<bool> done = false;
    StreamInfo info;
    std::jthread walk([&] {
        info = probeStream(name, {.stop = stop.get_token()});
        done = true;
    });
    const auto writeAll = [&](bool untilDone) {
        for (std::size_t at = 0; at < half.bytes().size() && !(untilDone && done);) {
            const ssize_t got = ::write(fd, half.bytes().data() + at, half.bytes().size() - at);
            if (got > 0)
                at += static_cast<std::size_t>(got);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    writeAll(false);
    stop.request_stop();
    ASSERT_EQ(::fcntl(fd, F_SETFL, O_NONBLOCK), 0);
    writeAll(true);
    ::close(fd);
    walk.join();

    // What was read before the stop is counted; the walk ends long before the second half does.
    EXPECT_GT(info.frames, 0);
    EXPECT_LT(info.frames, Half + 5000);
}

TEST_F(StreamProbeTest, ReadsAPipeToItsEnd) {
    const std::string name = folder_ / "pipe";
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    const StreamBuilder stream = StreamBuilder().id3v2(3, 500).frames(Mpeg1L3At128, 3000).junk(33);
    // Opened for reading and writing, the pipe has a writer at once (Linux does not wait for a
    // reader then), so the prober never sees it empty before the data comes.
    const int fd = ::open(name.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    std::jthread writer([&] {
        std::size_t done = 0;
        // Small pieces, so that the reader sees the stream arrive bit by bit.
        while (done < stream.bytes().size()) {
            const std::size_t piece = std::min<std::size_t>(5000, stream.bytes().size() - done);
            const ssize_t got = ::write(fd, stream.bytes().data() + done, piece);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
    });
    const StreamInfo info = probeStream(name);
    writer.join();

    EXPECT_EQ(info.tags, (std::vector<TagInfo>{{"ID3v2.3", 0, 510}}));
    EXPECT_EQ(info.firstFrameOffset, 510);
    EXPECT_EQ(info.frames, 3000);
    EXPECT_EQ(info.syncLosses, (std::vector<SyncLoss>{{510 + 3000 * 417, 33}}));
}

TEST_F(StreamProbeTest, FileErrorsAreThoseOfTheOtherCommands) {
    EXPECT_EQ(ioErrorOf([&] { probeStream(folder_ / "missing.mp3"); })->code(), IoError::FileNotFound);
    EXPECT_EQ(ioErrorOf([&] { probeStream(folder_ / "no-folder/a.mp3"); })->code(), IoError::PathNotFound);
    EXPECT_EQ(ioErrorOf([&] { probeStream(folder_.path().string()); })->code(), IoError::AccessDenied);
}

} // namespace

namespace {

// A stream that breaks its chain far more often than the list keeps: the list stays bounded, the
// count and the judgement see every loss, and the map stays bounded and says how much it left out.
TEST_F(StreamProbeTest, ManySyncLossesAreCountedNotAllListed) {
    StreamBuilder stream;
    constexpr int Breaks = 2500;
    for (int i = 0; i < Breaks; ++i)
        stream.frames(Mpeg1L3At128, 4).junk(7);
    stream.frames(Mpeg1L3At128, 4);
    const std::string name = folder_.write("losses.mp3", stream.bytes());
    InputFile file(name);
    FileMap map;
    const StreamInfo info = walkStream(file, stream.size(), {.listeners = {&map}, .reservoir = true});

    EXPECT_EQ(info.frames, 4 * (Breaks + 1));
    EXPECT_EQ(info.syncLossCount, Breaks);
    EXPECT_EQ(static_cast<std::int64_t>(info.syncLosses.size()), MaxListedSyncLosses);
    EXPECT_EQ(info.chainBreaks.count, Breaks);
    const StreamCheck check = checkStream(info);
    ASSERT_NE(check.find("sync-loss"), nullptr);
    EXPECT_EQ(check.find("sync-loss")->count, Breaks);
    EXPECT_EQ(map.ranges().size(), FileMap::MaxRanges);
    // Runs and junk alternate: two ranges a break, and the last run.
    EXPECT_EQ(static_cast<std::int64_t>(map.ranges().size()) + map.omitted(), 2 * Breaks + 1);
}

// A file that turns out shorter than the size the walk was given (it shrank while it was read)
// fails as a read past its end, rather than passing off the missing bytes as junk.
TEST_F(StreamProbeTest, AFileShorterThanItsSizeFailsTheWalk) {
    const StreamBuilder stream = StreamBuilder().frames(Mpeg1L3At128, 20);
    const std::string name = folder_.write("shrunk.mp3", stream.bytes());
    InputFile file(name);
    const std::optional<IoError> error =
        ioErrorOf([&] { walkStream(file, stream.size() + 500'000'000, {}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), IoError::ReadPastEnd);
}

// Every byte of a file in exactly one range of its map, in file order: tags, padding, the info
// frame, the runs of audio frames, junk and the trailing tags.
TEST_F(StreamProbeTest, TheMapCoversEveryByteOnce) {
    const StreamBuilder stream = StreamBuilder()
                                     .id3v2(3, 100)
                                     .junk(41, 0)
                                     .frames(Mpeg1L3At128, 5)
                                     .junk(100)
                                     .frames(Mpeg1L3At128, 5)
                                     .raw({'T', 'A', 'G'})
                                     .junk(125, 0);
    const std::string name = folder_.write("mapped.mp3", stream.bytes());
    InputFile file(name);
    FileMap map;
    walkStream(file, stream.size(), {.listeners = {&map}});

    std::vector<std::string> kinds;
    std::int64_t next = 0;
    for (const MapRange& range : map.ranges()) {
        EXPECT_EQ(range.offset, next) << rangeKindText(range.kind);
        next = range.offset + range.length;
        kinds.emplace_back(rangeKindText(range.kind));
    }
    EXPECT_EQ(next, stream.size());
    EXPECT_EQ(kinds, (std::vector<std::string>{"id3v2", "padding", "audio", "junk", "audio", "id3v1"}));
    EXPECT_EQ(map.ranges()[2].frames, 5);
    EXPECT_EQ(map.omitted(), 0);
}

} // namespace

namespace {

// Free-format frames of the same version, layer and rate after frames of table bitrates (and the
// other way round) are another stream, never junk: the walk steps over them as a change of stream.
TEST_F(StreamProbeTest, FreeFormatAfterTableBitratesIsAnotherStream) {
    for (const bool freeFirst : {false, true}) {
        StreamBuilder stream;
        if (freeFirst)
            stream.frames(FreeFormatL3, 6, 1306).frames(Mpeg1L3At128, 6);
        else
            stream.frames(Mpeg1L3At128, 6).frames(FreeFormatL3, 6, 1306);
        const StreamInfo info = probe(stream);
        EXPECT_EQ(info.frames, 6) << freeFirst;
        EXPECT_EQ(info.streamChanges.count, 1) << freeFirst;
        const StreamCheck check = checkStream(info);
        EXPECT_NE(check.find("stream-changes"), nullptr) << freeFirst;
        EXPECT_EQ(check.find("trailing-junk"), nullptr) << freeFirst;
        EXPECT_EQ(check.find("sync-loss"), nullptr) << freeFirst;
    }
}

} // namespace

namespace {

// Layer II frames with a CRC have it checked like Layer III's: a bit flipped in a frame's bit
// allocation fails its CRC, and the check names the frame.
TEST_F(StreamProbeTest, ALayer2CrcCoversTheBitAllocation) {
    const std::string source = std::string(MPEGHEADER_TEST_DATA) + "/l2_44100_192_dual_crc.mp2";
    const StreamInfo whole = probeStream(source);
    EXPECT_EQ(whole.crc, (CrcCount{8, 0}));

    std::ifstream in(source, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The first frame: header, CRC, then its bit allocation.
    bytes[6] ^= 0x10;
    const StreamInfo flipped = probeStream(folder_.write("flipped.mp2", bytes));
    EXPECT_EQ(flipped.crc, (CrcCount{8, 1}));
    const StreamCheck check = checkStream(flipped);
    ASSERT_NE(check.find("crc-mismatch"), nullptr);
    EXPECT_EQ(check.find("crc-mismatch")->offset, 0);
}

} // namespace

namespace {

// Looking inside the frames: a whole encoded file holds no damaged frame; bytes overwritten in
// the main data of one of its frames damage it or one of the two after it (whose data may begin
// there), and the check names the frame, its granule and channel.
TEST_F(StreamProbeTest, DeepLooksInsideTheFrames) {
    const std::string source = std::string(MPEGHEADER_TEST_DATA) + "/stream/lame_vbr_v2.mp3";
    const auto deepWalk = [](const std::string& name) {
        InputFile file(name);
        StreamInfo info = walkStream(file, *file.knownSize(), {.reservoir = true, .deep = true});
        return std::pair{info, checkStream(info)};
    };
    const auto [whole, wholeCheck] = deepWalk(source);
    EXPECT_TRUE(whole.deepChecked);
    EXPECT_EQ(wholeCheck.find("damaged-frame"), nullptr);

    // Frame 10 (the info frame is frame 0) and the two after it, from the table of the walk.
    struct Offsets : WalkListener {
        std::vector<std::int64_t> offsets;
        void record(const FrameRecord& record) override { offsets.push_back(record.offset); }
    } frames;
    probeStream(source, {.listeners = {&frames}, .records = true});
    ASSERT_GT(frames.offsets.size(), 13u);
    std::ifstream in(source, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    // Past the header and 32 bytes of side information.
    const auto begin = static_cast<std::size_t>(frames.offsets[10]) + 36;
    std::optional<Finding> found;
    for (std::size_t at = begin; at < begin + 64 && !found; ++at) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[at] ^= 0xFF;
        const auto [info, check] = deepWalk(folder_.write("damaged.mp3", damaged));
        if (const Finding* finding = check.find("damaged-frame"))
            found = *finding;
    }
    ASSERT_TRUE(found) << "no overwritten byte of frame 10's main data damaged a frame";
    EXPECT_EQ(found->severity, Severity::Error);
    EXPECT_GE(*found->offset, frames.offsets[10]);
    EXPECT_LE(*found->offset, frames.offsets[12]);
    EXPECT_NE(found->message().find(", granule "), std::string::npos) << found->message();
}

// With the frames looked inside, every record says what was found: the info frame is not judged,
// every audio frame of a fresh encode is intact, and in a copy with one byte of a frame's main data
// overwritten the one damaged record is the frame the finding names, with the granule and channel
// of its message. Without the look inside, no frame is judged.
TEST_F(StreamProbeTest, DeepRecordsSayWhichFrameIsDamaged) {
    struct Records : WalkListener {
        std::vector<FrameRecord> all;
        void record(const FrameRecord& record) override { all.push_back(record); }
    };
    const auto deepWalk = [](const std::string& name, bool deep) {
        InputFile file(name);
        Records records;
        const StreamInfo info =
            walkStream(file, *file.knownSize(), {.listeners = {&records}, .records = true, .deep = deep});
        return std::pair{records.all, checkStream(info)};
    };
    const std::string source = std::string(MPEGHEADER_TEST_DATA) + "/deep/l3_44100_cbr128_joint.mp3";
    const auto [whole, wholeCheck] = deepWalk(source, true);
    ASSERT_GT(whole.size(), 12u);
    ASSERT_TRUE(whole[0].info);
    EXPECT_EQ(whole[0].damaged, DamageState::NotChecked);
    for (std::size_t i = 1; i < whole.size(); ++i)
        EXPECT_EQ(whole[i].damaged, DamageState::Intact) << "frame " << i;
    EXPECT_TRUE(std::ranges::all_of(deepWalk(source, false).first, [](const FrameRecord& record) {
        return record.damaged == DamageState::NotChecked;
    }));

    std::ifstream in(source, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    // From frame 10's main data on (past its header and 32 bytes of side information), the first
    // byte whose inversion leaves a frame that cannot be read as its side information says. Few
    // do: most leave codes that fall back into step and end inside the granule's last count1 code,
    // as encoders end them too; here the first is in the side information of frame 11.
    const auto begin = static_cast<std::size_t>(whole[10].offset) + 36;
    for (std::size_t at = begin; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[at] ^= 0xFF;
        const auto [records, check] = deepWalk(folder_.write("damaged.mp3", damaged), true);
        const Finding* finding = check.find("damaged-frame");
        if (finding == nullptr)
            continue;
        ASSERT_EQ(finding->count, 1);
        ASSERT_EQ(records.size(), whole.size());
        for (std::size_t i = 1; i < records.size(); ++i) {
            if (records[i].offset != *finding->offset) {
                EXPECT_EQ(records[i].damaged, DamageState::Intact) << "frame " << i;
                continue;
            }
            EXPECT_EQ(records[i].damaged, DamageState::Damaged);
            const std::string where = "frame " + std::to_string(i) + ", granule " +
                                      std::to_string(records[i].damage.granule) + ", channel " +
                                      std::to_string(records[i].damage.channel) + ": " +
                                      std::string(mainDataFaultText(records[i].damage.fault));
            EXPECT_NE(finding->message().find(where), std::string::npos) << finding->message() << "\n" << where;
        }
        return;
    }
    FAIL() << "no overwritten byte of frame 10's main data damaged a frame";
}

} // namespace

namespace {

// A loss that steps over more runs of other streams than the walk holds back before it knows
// where the loss stands: the ranges still come whole and in file order, every change of stream
// counted, and the junk at the end is the stream's trailing junk.
TEST_F(StreamProbeTest, ALossOverManyOtherStreamsKeepsItsRangesInOrder) {
    constexpr int Runs = 1100;
    StreamBuilder stream;
    stream.frames(Mpeg1L3At128, 5).junk(50);
    for (int i = 0; i < Runs; ++i)
        stream.frames(Mpeg1L3At48kHz, 4).junk(7);
    const std::string name = folder_.write("streams.mp3", stream.bytes());
    InputFile file(name);
    FileMap map(4 * Runs);
    const StreamInfo info = walkStream(file, stream.size(), {.listeners = {&map}});

    EXPECT_EQ(info.frames, 5);
    EXPECT_EQ(info.streamChanges.count, Runs);
    std::int64_t next = 0;
    for (const MapRange& range : map.ranges()) {
        EXPECT_EQ(range.offset, next);
        next = range.offset + range.length;
    }
    EXPECT_EQ(next, stream.size());
    EXPECT_EQ(static_cast<std::int64_t>(map.ranges().size()), 1 + 1 + 2 * Runs);
    EXPECT_EQ(map.ranges().back().place, JunkPlace::AfterLastFrame);
    ASSERT_NE(checkStream(info).find("trailing-junk"), nullptr);
    EXPECT_EQ(checkStream(info).find("sync-loss"), nullptr);
}

} // namespace

namespace {

// After a sync loss, frames of the stream count also in short runs between bits of junk; random
// junk must not grow such frames. 16 MiB of random bytes between two runs of the stream hold
// headers of the stream's kind and bits (about one in 5 MB), but none that three more follow,
// each within the bits of junk of the one before: no frame in the junk, one loss over all of it.
TEST_F(StreamProbeTest, RandomJunkGrowsNoFrames) {
    constexpr std::size_t JunkBytes = std::size_t{16} << 20;
    std::mt19937 random(20250105);
    std::vector<std::uint8_t> junk(JunkBytes);
    for (std::uint8_t& byte : junk)
        byte = static_cast<std::uint8_t>(random() >> 24);
    // The headers in it that fit the stream: as its frames, Mpeg1L3At128's kind and bits.
    std::int64_t fitting = 0;
    for (std::size_t at = 0; at + HeaderSize <= junk.size(); ++at) {
        const std::optional<FrameShape> shape = frameShapeOf(headerWord(junk.data() + at));
        fitting += shape && shape->layer == 3 && shape->version == MpegVersion::Mpeg1 &&
                   shape->samplingRate == 44100 && shape->bitrateIndex != 0 &&
                   ((headerWord(junk.data() + at) ^ Mpeg1L3At128) &
                    (maskOf(field::Protection) | maskOf(field::Copyright) | maskOf(field::Original) |
                     maskOf(field::Emphasis))) == 0;
    }
    ASSERT_GT(fitting, 0) << "the junk holds no header for the rule to turn down";

    StreamBuilder stream;
    stream.frames(Mpeg1L3At128, 5);
    std::vector<std::uint8_t> bytes = stream.bytes();
    bytes.insert(bytes.end(), junk.begin(), junk.end());
    const std::vector<std::uint8_t> after = StreamBuilder().frames(Mpeg1L3At128, 5).bytes();
    bytes.insert(bytes.end(), after.begin(), after.end());
    const StreamInfo info = probeStream(folder_.write("random.mp3", bytes));

    EXPECT_EQ(info.frames, 10);
    EXPECT_EQ(info.syncLosses, (std::vector<SyncLoss>{{5 * 417, static_cast<std::int64_t>(JunkBytes)}}));
}

} // namespace
