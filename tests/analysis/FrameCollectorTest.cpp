// What a view keeps of a walk: the frames for a table, compact and bounded (FrameStore), and the
// whole stream in groups for graphs (FrameGroups), filled by FrameCollector as the walk goes.

#include "analysis/view/FrameCollector.h"

#include "analysis/view/FrameGroups.h"
#include "analysis/view/FrameStore.h"
#include "analysis/walk/StreamProbe.h"
#include "analysis/walk/WalkListener.h"
#include "tests/analysis/CaseName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace mpeg;

namespace {

const std::string DataFolder = MPEGHEADER_TEST_DATA;

// Keeps the records as the walk handed them on, beside the collector.
class Records : public WalkListener {
public:
    void record(const FrameRecord& record) override { frames.push_back(record); }

    std::vector<FrameRecord> frames;
};

struct Walked {
    std::vector<FrameRecord> frames;
    StreamInfo info;
};

Walked walk(const std::string& file, FrameCollector& collector) {
    Records records;
    Walked walked;
    walked.info =
        probeStream(DataFolder + "/" + file, {.listeners = {&collector, &records}, .records = true});
    walked.frames = std::move(records.frames);
    return walked;
}

struct FileCase {
    const char* name;
    const char* file;
};

// Every kind of record: the info frame, Layer III with and without CRC (one failed), Layer II
// with a CRC not checked, free format, MPEG 2.5 mono, sync losses, a cut last frame.
const FileCase FileCases[] = {
    {"VbrWithInfoFrame", "stream/lame_vbr_v2.mp3"},
    {"CrcOneFailed", "stream/lame_crc_one_failed.mp3"},
    {"Layer2DualChannelCrc", "l2_44100_192_dual_crc.mp2"},
    {"FreeFormat", "stream/lame_free200.mp3"},
    {"Mpeg25Mono", "stream/lame_mpeg25_8000_cbr8_mono.mp3"},
    {"SyncLosses", "stream/sync_losses.mp3"},
    {"TruncatedLastFrame", "stream/truncated_last_frame.mp3"},
};

class StoreOnRealFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(StoreOnRealFiles, GivesBackEveryRecordAsTheWalkHandedItOn) {
    FrameCollector collector;
    const Walked walked = walk(GetParam().file, collector);
    const FrameStore& store = collector.store();
    ASSERT_FALSE(walked.frames.empty());
    ASSERT_EQ(store.size(), walked.frames.size());
    EXPECT_TRUE(store.complete());
    for (std::size_t i = 0; i < store.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(store.record(i), walked.frames[i]);
    }
    EXPECT_EQ(collector.groups().frames(), static_cast<std::int64_t>(walked.frames.size()));
}

INSTANTIATE_TEST_SUITE_P(Frames, StoreOnRealFiles, ::testing::ValuesIn(FileCases), caseName<FileCase>);

TEST(FrameStore, KeepsTheFirstFramesUpToItsLimitAndCountsTheRest) {
    FrameCollector collector(10);
    const Walked walked = walk("stream/lame_vbr_v2.mp3", collector);
    const FrameStore& store = collector.store();
    ASSERT_EQ(walked.frames.size(), 25u);
    EXPECT_EQ(store.size(), 10u);
    EXPECT_EQ(store.total(), 25);
    EXPECT_FALSE(store.complete());
    EXPECT_EQ(store.record(9), walked.frames[9]);
    // The graphs still have every frame.
    EXPECT_EQ(collector.groups().frames(), 25);
}

// Room is made for as many frames as the file's size allows, but never more than the limit: the
// size of a file of short frames would ask for billions.
TEST(FrameStore, MakesRoomForNoMoreThanItsLimit) {
    FrameStore store(10);
    store.reserve(std::int64_t{1} << 40);
    for (std::int64_t frame = 0; frame < 20; ++frame)
        store.add(FrameRecord{frame, frame * 100, 100});
    EXPECT_EQ(store.size(), 10u);
    EXPECT_EQ(store.total(), 20);
    EXPECT_EQ(store.offset(9), 900);
}

struct OffsetCase {
    const char* name;
    std::int64_t offset;
    std::optional<std::int64_t> frameOffset; // of the frame found
};

// sync_losses.mp3: frames at 0 (417 bytes), 417, 835, ... 1671 (418 bytes); the chain breaks at
// 2089 and goes on at 2189 (frames.py --frames).
const OffsetCase OffsetCases[] = {
    {"FirstByte", 0, 0},
    {"LastByteOfFirstFrame", 416, 0},
    {"FirstByteOfSecondFrame", 417, 417},
    {"WhereTheChainBreaks", 2089, 2189},
    {"InTheSkippedBytes", 2150, 2189},
    {"PastTheLastFrame", 8677, std::nullopt},
};

class FrameAtOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(FrameAtOffset, IsTheFrameThatHoldsItOrTheNextOne) {
    FrameCollector collector;
    walk("stream/sync_losses.mp3", collector);
    const std::optional<std::size_t> frame = collector.store().frameAt(GetParam().offset);
    ASSERT_EQ(frame.has_value(), GetParam().frameOffset.has_value());
    if (frame) {
        EXPECT_EQ(collector.store().offset(*frame), *GetParam().frameOffset);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameAtOffset, ::testing::ValuesIn(OffsetCases), caseName<OffsetCase>);

// A frame made up from its number, so that neighbours differ and the groups' figures can be
// told apart.
FrameRecord madeUpFrame(std::int64_t number) {
    FrameRecord record;
    record.number = number;
    record.offset = number * 500;
    record.length = 400 + static_cast<int>(number % 7);
    record.bitrate = 32 + static_cast<int>(number * 37 % 289);
    record.layer3 = true;
    record.reservoir = static_cast<int>(number * 101 % 512);
    record.unusedBytes = static_cast<int>(number * 13 % 50);
    record.info = number == 0;
    // Every eleventh frame damaged, its granule, channel and fault from its number.
    record.damaged = number == 0        ? DamageState::NotChecked
                     : number % 11 == 5 ? DamageState::Damaged
                                        : DamageState::Intact;
    if (record.damaged == DamageState::Damaged)
        record.damage = {static_cast<int>(number / 11 % 2), static_cast<int>(number / 22 % 2),
                         static_cast<MainDataFault>(number / 44 % 8)};
    return record;
}

// Every fault in every granule and channel comes back from the store's one byte for it.
TEST(FrameStore, KeepsEachFramesDamage) {
    FrameStore store;
    std::vector<FrameRecord> records;
    for (std::int64_t number = 0; number < 11 * 32 * 2; ++number)
        records.push_back(madeUpFrame(number));
    for (const FrameRecord& record : records)
        store.add(record);
    ASSERT_EQ(store.size(), records.size());
    std::set<std::tuple<int, int, MainDataFault>> kinds;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(store.record(i), records[i]) << "frame " << i;
        if (records[i].damaged == DamageState::Damaged)
            kinds.insert({records[i].damage.granule, records[i].damage.channel, records[i].damage.fault});
    }
    EXPECT_EQ(kinds.size(), 2u * 2u * 8u);
}

struct GroupCase {
    const char* name;
    std::int64_t frames;
    std::size_t capacity;
    std::int64_t framesPerGroup; // expected
    std::size_t groups;          // expected
};

const GroupCase GroupCases[] = {
    {"OneFrame", 1, 8, 1, 1},
    {"FewerFramesThanRoom", 7, 8, 1, 7},
    {"ExactlyFull", 8, 8, 1, 8},
    {"OneMoreMergesOnce", 9, 8, 2, 5},
    {"FullAfterOneMerge", 16, 8, 2, 8},
    {"ManyMerges", 1000, 8, 128, 8},
    {"ManyMergesLargerRoom", 100000, 1024, 128, 782},
};

class GroupsOfMadeUpFrames : public ::testing::TestWithParam<GroupCase> {};

// However often the groups merged, each holds the figures of exactly its frames.
TEST_P(GroupsOfMadeUpFrames, HoldTheFiguresOfTheirFrames) {
    FrameGroups groups(GetParam().capacity);
    for (std::int64_t frame = 0; frame < GetParam().frames; ++frame)
        groups.add(madeUpFrame(frame));
    EXPECT_EQ(groups.frames(), GetParam().frames);
    EXPECT_EQ(groups.framesPerGroup(), GetParam().framesPerGroup);
    ASSERT_EQ(groups.groups().size(), GetParam().groups);
    for (std::size_t index = 0; index < groups.groups().size(); ++index) {
        SCOPED_TRACE("group " + std::to_string(index));
        const FrameGroups::Group& group = groups.groups()[index];
        const std::int64_t first = groups.firstFrame(index);
        const std::int64_t end = std::min(first + GetParam().framesPerGroup, GetParam().frames);
        EXPECT_EQ(groups.frameCount(index), end - first);
        EXPECT_EQ(group.firstOffset, madeUpFrame(first).offset);
        EXPECT_EQ(group.endOffset, madeUpFrame(end - 1).offset + madeUpFrame(end - 1).length);
        EXPECT_EQ(group.info, first == 0);
        std::int64_t bitrates = 0, count = 0, damaged = 0;
        int maxBitrate = 0, maxUnused = 0;
        for (std::int64_t frame = std::max<std::int64_t>(first, 1); frame < end; ++frame) {
            damaged += madeUpFrame(frame).damaged == DamageState::Damaged ? 1 : 0;
            bitrates += madeUpFrame(frame).bitrate;
            maxBitrate = std::max(maxBitrate, madeUpFrame(frame).bitrate);
            maxUnused = std::max(maxUnused, madeUpFrame(frame).unusedBytes);
            ++count;
        }
        EXPECT_EQ(group.value(FrameSeries::Bitrate).count, count) << "the info frame gives no value";
        EXPECT_EQ(group.value(FrameSeries::Bitrate).sum, bitrates);
        EXPECT_EQ(group.value(FrameSeries::Bitrate).max, maxBitrate);
        EXPECT_EQ(group.value(FrameSeries::UnusedBytes).max, maxUnused);
        EXPECT_EQ(group.damaged, damaged);
    }
}

INSTANTIATE_TEST_SUITE_P(Merging, GroupsOfMadeUpFrames, ::testing::ValuesIn(GroupCases), caseName<GroupCase>);

TEST(FrameGroups, OfLayer2FramesHaveNoReservoirOrUnusedBytes) {
    FrameCollector collector;
    walk("l2_48000_128_joint.mp2", collector);
    EXPECT_TRUE(collector.groups().has(FrameSeries::Bitrate));
    EXPECT_EQ(collector.groups().maximum(FrameSeries::Bitrate), 128);
    EXPECT_FALSE(collector.groups().has(FrameSeries::Reservoir));
    EXPECT_FALSE(collector.groups().has(FrameSeries::UnusedBytes));
}

struct MarkCase {
    const char* name;
    const char* file;
    std::vector<std::int64_t> lossFrameOffsets; // the frames the losses are marked at
    bool truncated;
};

const MarkCase MarkCases[] = {
    // Layer III hands a frame on one late: each loss comes before the frame ahead of it.
    {"SyncLossesInLayer3", "stream/sync_losses.mp3", {2189, 5751}, false},
    // The stream does not go on after the loss: it is marked at the last frame.
    {"JunkAtTheEnd", "check/trailing_junk.mp3", {8776}, false},
    {"TruncatedLastFrame", "stream/truncated_last_frame.mp3", {}, true},
};

class MarksOnRealFiles : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarksOnRealFiles, StandAtTheFrameAfterTheLossAndAtTheEnd) {
    FrameCollector collector;
    const Walked walked = walk(GetParam().file, collector);
    const FrameGroups& groups = collector.groups();
    ASSERT_EQ(groups.framesPerGroup(), 1);
    std::vector<std::int64_t> marked;
    for (std::size_t index = 0; index < groups.groups().size(); ++index) {
        for (std::int64_t loss = 0; loss < groups.groups()[index].syncLosses; ++loss)
            marked.push_back(groups.groups()[index].firstOffset);
        EXPECT_EQ(groups.groups()[index].truncated,
                  GetParam().truncated && index + 1 == groups.groups().size());
    }
    EXPECT_EQ(marked, GetParam().lossFrameOffsets);
    EXPECT_EQ(marked.size(), walked.info.syncLosses.size());
}

INSTANTIATE_TEST_SUITE_P(Marks, MarksOnRealFiles, ::testing::ValuesIn(MarkCases), caseName<MarkCase>);

// A file of a billion short frames must not take a billion records: the table keeps its first
// frames, the groups keep their number, and neither grows after that.
TEST(FrameCollector, StaysInItsBoundsHoweverLongTheStream) {
    constexpr std::size_t Limit = 1000;
    constexpr std::size_t Groups = 64;
    FrameCollector collector(Limit, Groups);
    constexpr std::int64_t Frames = 10'000'000;
    for (std::int64_t frame = 0; frame < Frames; ++frame)
        collector.record(madeUpFrame(frame));
    collector.end(0);
    EXPECT_EQ(collector.store().size(), Limit);
    EXPECT_EQ(collector.store().total(), Frames);
    EXPECT_LE(collector.groups().groups().size(), Groups);
    EXPECT_GT(collector.groups().groups().size(), Groups / 2);
    EXPECT_EQ(collector.groups().frames(), Frames);
    EXPECT_EQ(collector.groups().groups().back().endOffset,
              madeUpFrame(Frames - 1).offset + madeUpFrame(Frames - 1).length);
}

TEST(FrameCollector, TellsProgressInThousandthsOnlyWhenTheFigureChanges) {
    std::vector<int> told;
    FrameCollector collector(10, 8, [&told](int permille) { told.push_back(permille); });
    for (const std::int64_t offset : {0, 1, 500, 999, 1000, 50'000, 50'001, 100'000})
        collector.progress(offset, 100'000);
    collector.progress(200'000, UnknownEnd); // a pipe: its end is not known yet
    EXPECT_EQ(told, (std::vector<int>{0, 5, 9, 10, 500, 1000, -1}));
}

} // namespace
