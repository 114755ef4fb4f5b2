// The Layer III side information and bit reservoir as the walk hands them on per frame, against
// an independent parse of the same files (tests/data/stream/sideinfo.py, written from the
// standard's bit tables in Python) and against mp3guessenc's figures for them.

#include "analysis/layer3/BitReservoir.h"

#include "analysis/walk/StreamProbe.h"
#include "analysis/walk/WalkListener.h"
#include "tests/analysis/CaseName.h"
#include "tests/support/TempFolder.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

const std::string DataFolder = MPEGHEADER_TEST_DATA;

class Recorder : public WalkListener {
public:
    void record(const FrameRecord& record) override { frames.push_back(record); }
    void syncLoss(const SyncLoss& loss) override { losses.push_back(loss); }

    std::vector<FrameRecord> frames;
    std::vector<SyncLoss> losses;
};

// One row of sideinfo.py: offset, length, main_data_begin, bytes used, reservoir, unused.
struct OracleRow {
    std::int64_t offset, length, mainDataBegin, used, reservoir, unused;
};

std::vector<OracleRow> oracleRows(const std::string& file) {
    const std::string command =
        "/usr/bin/python3 '" + DataFolder + "/stream/sideinfo.py' '" + file + "' 2>&1";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    std::array<char, 4096> chunk{};
    while (pipe && std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe.get()) != nullptr)
        output += chunk.data();
    std::istringstream lines(output);
    std::vector<OracleRow> rows;
    OracleRow row{};
    while (lines >> row.offset >> row.length >> row.mainDataBegin >> row.used >> row.reservoir >> row.unused)
        rows.push_back(row);
    return rows;
}

std::vector<FrameRecord> layer3Records(const std::string& file, StreamInfo* info = nullptr) {
    Recorder recorder;
    const StreamInfo walked = probeStream(file, {.listeners = {&recorder}, .records = true});
    if (info != nullptr)
        *info = walked;
    std::vector<FrameRecord> records;
    std::copy_if(recorder.frames.begin(), recorder.frames.end(), std::back_inserter(records),
                 [](const FrameRecord& record) { return record.layer3; });
    return records;
}

// mp3guessenc -a: "Ancillary data, Total amount" over the audio frames (the info frame left out)
// and "Max reservoir", the largest main_data_begin.
struct FileCase {
    const char* name;
    const char* file;
    std::int64_t ancillaryBytes;
    int maxMainDataBegin;
};

const FileCase FileCases[] = {
    {"LameCbr128", "stream/lame_cbr128.mp3", 1370, 511},
    {"LameVbrV2", "stream/lame_vbr_v2.mp3", 503, 507},
    {"LameAbr112", "stream/lame_abr112.mp3", 5, 476},
    {"LameCrc", "stream/lame_crc.mp3", 1357, 511},
    {"LameMonoCbr64", "stream/lame_mono_cbr64.mp3", 468, 407},
    {"LameMpeg2VbrMono", "stream/lame_mpeg2_22050_vbr_mono.mp3", 229, 254},
    {"LameMpeg2Cbr64", "stream/lame_mpeg2_24000_cbr64.mp3", 833, 255},
    {"LameMpeg25Cbr32", "stream/lame_mpeg25_11025_cbr32.mp3", 703, 255},
    {"LameMpeg25VbrMono", "stream/lame_mpeg25_12000_vbr_mono.mp3", 154, 247},
    {"LameMpeg25Cbr8Mono", "stream/lame_mpeg25_8000_cbr8_mono.mp3", 13, 22},
    {"LameFreeFormat200", "stream/lame_free200.mp3", 2812, 433},
    {"FfmpegLibmp3lame96", "stream/ffmpeg_libmp3lame_96.mp3", 978, 511},
    {"LameId3v2Id3v1", "stream/lame_id3v2_id3v1.mp3", 821, 511},
    {"Mpeg2MonoCrcNoInfoFrame", "l3_22050_32_mono_crc.mp3", 130, 170},
    {"StereoCrcWithInfoFrame", "l3_44100_128_stereo_crc.mp3", 96, 181},
};

class ReservoirOnRealFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReservoirOnRealFiles, EveryFrameAsAnIndependentParseReadsIt) {
    const std::string file = DataFolder + "/" + GetParam().file;
    const std::vector<OracleRow> expected = oracleRows(file);
    const std::vector<FrameRecord> records = layer3Records(file);
    ASSERT_FALSE(expected.empty()) << "sideinfo.py read nothing in " << file;
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(expected[i].offset));
        EXPECT_EQ(records[i].number, static_cast<std::int64_t>(i));
        EXPECT_EQ(records[i].offset, expected[i].offset);
        EXPECT_EQ(records[i].length, expected[i].length);
        EXPECT_EQ(records[i].mainDataBegin, expected[i].mainDataBegin);
        EXPECT_EQ(records[i].mainDataBytes, expected[i].used);
        EXPECT_EQ(records[i].reservoir, expected[i].reservoir);
        EXPECT_EQ(records[i].unusedBytes, expected[i].unused);
    }
}

TEST_P(ReservoirOnRealFiles, AncillaryBytesAndReachAsMp3guessencCountsThem) {
    StreamInfo info;
    const std::vector<FrameRecord> records = layer3Records(DataFolder + "/" + GetParam().file, &info);
    std::int64_t unused = 0;
    int maxBegin = 0;
    for (const FrameRecord& record : records) {
        if (record.info)
            continue;
        unused += record.unusedBytes;
        maxBegin = std::max(maxBegin, record.mainDataBegin);
    }
    EXPECT_EQ(unused, GetParam().ancillaryBytes);
    EXPECT_EQ(maxBegin, GetParam().maxMainDataBegin);
    EXPECT_EQ(info.reservoirUnderflows.count, 0) << "a whole encoded file reaches back only to what it wrote";
}

INSTANTIATE_TEST_SUITE_P(Layer3, ReservoirOnRealFiles, ::testing::ValuesIn(FileCases), caseName<FileCase>);

std::vector<std::uint8_t> fileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stream cut or spliced between frames: the first frame after the cut reaches back into main
// data that is not there.
TEST(ReservoirSplice, ACutBeforeAFrameThatReachesBackShowsAsAnUnderflowThere) {
    const std::string source = DataFolder + "/stream/lame_vbr_v2.mp3";
    const std::vector<FrameRecord> frames = layer3Records(source);
    const std::vector<std::uint8_t> bytes = fileBytes(source);
    // Keep the info frame and the first four audio frames, then go on at the eleventh: its
    // main_data_begin (483, see sideinfo.py) reaches back past all the fourth left behind.
    ASSERT_GT(frames.size(), 12u);
    ASSERT_GT(frames[10].mainDataBegin, frames[5].reservoir);
    std::vector<std::uint8_t> spliced(bytes.begin(), bytes.begin() + frames[5].offset);
    spliced.insert(spliced.end(), bytes.begin() + frames[10].offset, bytes.end());
    const TempFolder folder;
    const std::string file = folder.write("spliced.mp3", spliced);

    StreamInfo info;
    const std::vector<FrameRecord> records = layer3Records(file, &info);
    // The frame after it reaches back as far as the twelfth did, past the four quiet frames' few
    // bytes of main data into the info frame, which holds none: it underflows as well.
    EXPECT_EQ(info.reservoirUnderflows.count, 2);
    EXPECT_EQ(info.reservoirUnderflows.first, frames[5].offset);
    EXPECT_EQ(info.syncLosses.size(), 0u) << "a cut between frames keeps the chain";
    const std::vector<OracleRow> expected = oracleRows(file);
    ASSERT_EQ(records.size(), expected.size());
    EXPECT_GT(records[5].mainDataBegin, records[5].reservoir);
    EXPECT_EQ(records[5].reservoir, expected[5].reservoir);
}

TEST(ReservoirSplice, AStreamCutAtItsStartUnderflowsAtItsFirstFrame) {
    const std::string source = DataFolder + "/stream/lame_cbr128.mp3";
    const std::vector<FrameRecord> frames = layer3Records(source);
    const std::vector<std::uint8_t> bytes = fileBytes(source);
    ASSERT_GT(frames.size(), 8u);
    ASSERT_GT(frames[8].mainDataBegin, 0);
    const TempFolder folder;
    const std::string file =
        folder.write("cut.mp3", std::vector<std::uint8_t>(bytes.begin() + frames[8].offset, bytes.end()));
    StreamInfo info;
    layer3Records(file, &info);
    // At the start of the stream that is a stream cut out of a longer one, not a fault inside it.
    EXPECT_EQ(info.reservoirUnderflows.count, 0);
    EXPECT_GE(info.midStreamStart.count, 1);
    EXPECT_EQ(info.midStreamStart.first, 0);
}

// The reservoir's arithmetic on its own: what a frame leaves, what the next takes, what is
// left over.
TEST(BitReservoir, FollowsWhatEachFrameLeavesAndTakes) {
    BitReservoir reservoir;
    // 100 bytes of own main data, 60 used, starting at the frame's own data: 40 left.
    BitReservoir::Step step = reservoir.add({0, 60 * 8}, 100, 511);
    EXPECT_EQ(step.reservoir, 0);
    EXPECT_FALSE(step.underflow);
    // The next begins 30 bytes back: 10 of the 40 were the first frame's ancillary data.
    step = reservoir.add({30, 120 * 8 + 3}, 100, 511);
    EXPECT_EQ(step.reservoir, 40);
    EXPECT_EQ(step.previousUnused, 10);
    // It took 30 + 100 - 121 = 9 bytes short of its end; the next reaches 20 back: underflow.
    step = reservoir.add({20, 0}, 100, 511);
    EXPECT_EQ(step.reservoir, 9);
    EXPECT_TRUE(step.underflow);
    EXPECT_EQ(step.previousUnused, 0);
    // Its data begins inside the data of the frame before: the bytes after its end are there.
    EXPECT_EQ(reservoir.lastUnused(), 120);
}

// A frame that reaches back into bytes that are not there (an info frame's, or those of frames cut
// away) leaves only what is there: its own main data, and after it what the frames after it add.
TEST(BitReservoir, LeavesNoBytesThatAreNotThere) {
    BitReservoir reservoir;
    // 300 bytes back, 100 used, 100 of its own: its data ends 200 bytes before its own main data.
    BitReservoir::Step step = reservoir.add({300, 100 * 8}, 100, 511);
    EXPECT_TRUE(step.underflow);
    EXPECT_EQ(reservoir.lastUnused(), 100);
    // The next reaches 150 back: 50 bytes into what is not there.
    step = reservoir.add({150, 0}, 100, 511);
    EXPECT_TRUE(step.underflow);
    EXPECT_EQ(reservoir.lastUnused(), 200);
    // One that reaches back 200: the two frames' bytes are there.
    step = reservoir.add({200, 0}, 100, 511);
    EXPECT_FALSE(step.underflow);
    reservoir.reset();
    EXPECT_TRUE(reservoir.add({1, 0}, 100, 511).underflow);
}

TEST(BitReservoir, TellsOnlyWhatMainDataBeginCanReach) {
    BitReservoir reservoir;
    reservoir.add({0, 0}, 1000, 255);
    const BitReservoir::Step step = reservoir.add({255, 0}, 10, 255);
    EXPECT_EQ(step.reservoir, 255);
    EXPECT_FALSE(step.underflow);
    EXPECT_EQ(step.previousUnused, 1000 - 255);
}

TEST(BitReservoir, AFrameWhoseDataRunsPastItsEndLeavesNothing) {
    BitReservoir reservoir;
    reservoir.add({0, 500 * 8}, 100, 511);
    EXPECT_EQ(reservoir.lastUnused(), 0);
}

} // namespace
