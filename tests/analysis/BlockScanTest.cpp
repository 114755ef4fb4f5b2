// The filler run of one block, and the scan that groups blocks into columns.

#include "analysis/form/BlockScan.h"

#include "analysis/io/BufferedReader.h"
#include "analysis/io/InputFile.h"
#include "tests/analysis/CaseName.h"
#include "tests/analysis/ErrorCapture.h"
#include "tests/analysis/ScanRecorder.h"
#include "tests/support/BlockFiles.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <stop_token>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace mpeg;
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t NonFiller = 0x41;

// --- FillRun of one block ---

enum class Base { Zeros, Ones, MixedFiller, NonFillerBytes };

struct FillRunCase {
    const char* name;
    Base base;
    std::vector<std::pair<int, std::uint8_t>> bytes; // set on top of the base
    int expected;
};

Block blockOf(const FillRunCase& c) {
    Block block;
    std::mt19937 random(417);
    for (auto& byte : block) {
        switch (c.base) {
        case Base::Zeros:
            byte = 0x00;
            break;
        case Base::Ones:
            byte = 0xFF;
            break;
        case Base::MixedFiller:
            byte = random() % 2 == 0 ? 0x00 : 0xFF;
            break;
        case Base::NonFillerBytes:
            byte = static_cast<std::uint8_t>(1 + random() % 254);
            break;
        }
    }
    for (const auto& [index, value] : c.bytes)
        block[index] = value;
    return block;
}

const FillRunCase FillRunCases[] = {
    {"AllZeros", Base::Zeros, {}, 417},
    {"AllOnes", Base::Ones, {}, 417},
    {"MixedFillerWithOtherEnds", Base::MixedFiller, {{0, NonFiller}, {416, NonFiller}}, 417},
    {"Byte415NotFiller", Base::MixedFiller, {{415, NonFiller}}, 2},
    {"Byte415NotFillerEndsNotFiller",
     Base::MixedFiller,
     {{0, NonFiller}, {415, NonFiller}, {416, NonFiller}},
     2},
    {"Byte415NotFillerEndsZero", Base::Ones, {{0, 0x00}, {415, NonFiller}, {416, 0x00}}, 2},
    {"Byte415NotFillerEndsOnes", Base::Zeros, {{0, 0xFF}, {415, NonFiller}, {416, 0xFF}}, 2},
    {"Byte413ThenTwoOnes", Base::NonFillerBytes, {{413, NonFiller}, {414, 0xFF}, {415, 0xFF}}, 4},
    {"Byte413ThenTwoOnesByte416NotFiller",
     Base::Zeros,
     {{413, NonFiller}, {414, 0xFF}, {415, 0xFF}, {416, NonFiller}},
     4},
    {"OnlyByte1NotFiller", Base::MixedFiller, {{1, NonFiller}, {0, 0x00}}, 416},
    {"OnlyByte416NotFiller", Base::Zeros, {{416, NonFiller}}, 417},
    {"NoFillerAtAll", Base::NonFillerBytes, {}, 2},
    // Values one bit away from filler are not filler.
    {"Byte300Is01", Base::Zeros, {{300, 0x01}}, 117},
    {"Byte300IsFE", Base::Ones, {{300, 0xFE}}, 117},
    {"Byte300Is7F", Base::MixedFiller, {{300, 0x7F}}, 117},
    {"Byte300Is80", Base::MixedFiller, {{300, 0x80}}, 117},
    {"Byte8Is10", Base::Zeros, {{8, 0x10}}, 409},
    {"Byte7IsEF", Base::Ones, {{7, 0xEF}}, 410},
};

class FillRunTest : public ::testing::TestWithParam<FillRunCase> {};

TEST_P(FillRunTest, RunBeforeTheLastByte) {
    EXPECT_EQ(FillRun(blockOf(GetParam())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Blocks, FillRunTest, ::testing::ValuesIn(FillRunCases), caseName<FillRunCase>);

// Many blocks built to have a known run: random filler behind one random non-filler byte (often
// one bit away from filler), random bytes before it, random bytes 0 and 416.
TEST(FillRunRandomTest, MatchesTheRunTheBlockWasBuiltWith) {
    std::mt19937 random(20240417);
    constexpr std::array<std::uint8_t, 8> NearFiller{0x01, 0x02, 0x80, 0xFE, 0xFD, 0x7F, 0x10, 0xEF};
    for (int trial = 0; trial < 20000; ++trial) {
        const int run = 2 + static_cast<int>(random() % 416);
        Block block;
        for (auto& byte : block)
            byte = static_cast<std::uint8_t>(random());
        for (int i = BlockSize - run + 1; i <= BlockSize - 2; ++i)
            block[i] = random() % 2 == 0 ? 0x00 : 0xFF;
        if (run < BlockSize) {
            auto stop = static_cast<std::uint8_t>(random() % 2 == 0 ? NearFiller[random() % NearFiller.size()]
                                                                    : random());
            if (stop == 0x00 || stop == 0xFF)
                stop = NonFiller;
            block[BlockSize - run] = stop;
        }
        ASSERT_EQ(FillRun(block), run) << "trial " << trial;
    }
}

// One byte that is not filler in a block of filler, at every position it can take and with
// values one bit away from filler: nothing but a check of every byte finds it everywhere.
TEST(FillRunLoneByteTest, FoundAtEveryPosition) {
    constexpr std::array<std::uint8_t, 5> Values{0x01, 0x7F, 0x80, 0xFE, NonFiller};
    for (const Base base : {Base::Zeros, Base::Ones, Base::MixedFiller}) {
        for (const std::uint8_t value : Values) {
            for (int position = 1; position <= BlockSize - 2; ++position) {
                Block block = blockOf({"", base, {{position, value}}, 0});
                ASSERT_EQ(FillRun(block), BlockSize - position)
                    << "byte " << position << " = " << int{value} << ", base " << static_cast<int>(base);
            }
        }
    }
}

// --- The scan ---

class BlockScanTest : public ::testing::Test {
protected:
    std::string writeBlocks(const std::string& name, const std::vector<int>& runs, std::size_t tail = 0) {
        return folder.write(name, blocksFile(runs, tail));
    }

    TempFolder folder;
};

struct ScaleCase {
    const char* name;
    std::int64_t fullBlocks;
    std::size_t tail;
    std::int64_t columnCount;
    std::int64_t blocksPerColumn;
    std::int64_t columnsReported;
};

const ScaleCase ScaleCases[] = {
    {"EmptyFile", 0, 0, 1, 0, 0},
    {"OneByte", 0, 1, 460, 0, 0},
    {"OneByteShortOfABlock", 0, 416, 1, 0, 0},
    {"OneBlock", 1, 0, 1, 1, 1},
    {"TwoBlocksForOneColumn", 2, 0, 1, 2, 1},
    {"FewerBlocksThanColumns", 2, 416, 3, 0, 2},
    {"AsManyBlocksAsColumns", 3, 0, 3, 1, 3},
    {"FourteenBlocksAndMoreForThreeColumns", 14, 100, 3, 4, 3},
    {"ThousandBlocksFor457Columns", 1000, 0, 457, 2, 500},
    {"ThousandBlocksAndMoreFor457Columns", 1000, 416, 457, 2, 500},
    {"ThousandBlocksForThreeColumns", 1000, 0, 3, 333, 3},
    {"ThousandBlocksForThousandColumns", 1000, 0, 1000, 1, 1000},
    {"ThousandBlocksForOneColumnMore", 1000, 0, 1001, 0, 1000},
};

class ScanScaleTest : public BlockScanTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScanScaleTest, ScaleColumnsAndOneYieldPerFullBlock) {
    const ScaleCase& c = GetParam();
    const std::string fileName = writeBlocks("file.bin", std::vector<int>(c.fullBlocks, 417), c.tail);
    ScanRecorder recorder;
    recorder.logYields = false;

    const ScanOutcome outcome = ScanBlocks(fileName, c.columnCount, recorder.callbacks());

    EXPECT_EQ(recorder.scales, (std::vector<std::int64_t>{c.blocksPerColumn}));
    std::vector<std::int64_t> expectedColumns(c.columnsReported);
    std::iota(expectedColumns.begin(), expectedColumns.end(), 0);
    EXPECT_EQ(recorder.columns, expectedColumns);
    EXPECT_EQ(recorder.yields, c.fullBlocks);
    EXPECT_EQ(outcome.bytesRead, c.fullBlocks * BlockSize + static_cast<std::int64_t>(c.tail));
    EXPECT_FALSE(outcome.endedEarly);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScanScaleTest, ::testing::ValuesIn(ScaleCases), caseName<ScaleCase>);

TEST_F(BlockScanTest, ShortFileReportsScaleOnly) {
    ScanRecorder recorder;
    ScanBlocks(folder.write("short.bin", std::vector<std::uint8_t>(416, 0x00)), 460, recorder.callbacks());

    EXPECT_EQ(recorder.ownLog, (std::vector<std::string>{"scale 0"}));
}

TEST_F(BlockScanTest, EveryColumnIsTheLargestRunOfItsGroup) {
    // Runs 2 to 417 in a jumbled order, so either block of a pair can hold the larger one.
    std::vector<int> runs(1000);
    for (int i = 0; i < 1000; ++i)
        runs[i] = 2 + (i * 37) % 416;
    ScanRecorder recorder;
    recorder.logYields = false;

    ScanBlocks(writeBlocks("thousand.bin", runs), 457, recorder.callbacks());

    ASSERT_EQ(recorder.scales, (std::vector<std::int64_t>{2}));
    ASSERT_EQ(recorder.values.size(), 500u);
    for (std::size_t column = 0; column < 500; ++column) {
        EXPECT_EQ(recorder.columns[column], static_cast<std::int64_t>(column));
        EXPECT_EQ(recorder.values[column], std::max(runs[2 * column], runs[2 * column + 1]))
            << "column " << column;
    }
}

TEST_F(BlockScanTest, BlocksOfAnUnfinishedGroupAndTheTailTakeNoPart) {
    // 14 blocks and 100 bytes: 5938 bytes. The 13th and 14th blocks and the tail are all filler.
    const std::string fileName =
        writeBlocks("5938.bin", {3, 9, 5, 2, 7, 2, 2, 11, 2, 20, 6, 2, 417, 417}, 100);
    ASSERT_EQ(fs::file_size(fileName), 5938u);
    ScanRecorder recorder;

    ScanBlocks(fileName, 3, recorder.callbacks());

    EXPECT_EQ(recorder.ownLog, (std::vector<std::string>{
                                   "scale 4",
                                   "yield",
                                   "yield",
                                   "yield",
                                   "yield",
                                   "column 0: 9",
                                   "yield",
                                   "yield",
                                   "yield",
                                   "yield",
                                   "column 1: 11",
                                   "yield",
                                   "yield",
                                   "yield",
                                   "yield",
                                   "column 2: 20",
                                   "yield",
                                   "yield",
                               }));
}

TEST_F(BlockScanTest, FewerBytesThanColumnsGiveEveryBlockItsOwnColumn) {
    const std::string fileName = writeBlocks("few.bin", {417, 2, 30, 4}, 416);
    ScanRecorder recorder;

    ScanBlocks(fileName, 5, recorder.callbacks());

    EXPECT_EQ(recorder.ownLog,
              (std::vector<std::string>{"scale 0", "yield", "column 0: 417", "yield", "column 1: 2", "yield",
                                        "column 2: 30", "yield", "column 3: 4"}));
}

// A second scan started from the first one's event handling, as a second click in the window
// would, runs to its end; the first then goes on with its own file and counters.
TEST_F(BlockScanTest, NestedScanRunsToItsEndThenTheOuterGoesOn) {
    const std::string outerFile = writeBlocks("outer.bin", {5, 3, 9, 2, 4, 6});
    // Large runs: an outer scan that measured after the inner one had used the shared block
    // buffer would show them.
    const std::string innerFile = writeBlocks("inner.bin", {100, 417, 50, 417});
    std::vector<std::string> log;
    ScanRecorder outer;
    outer.prefix = "outer ";
    outer.log = &log;
    ScanRecorder inner;
    inner.prefix = "inner ";
    inner.log = &log;
    outer.onYield = [&] {
        if (outer.yields == 2)
            ScanBlocks(innerFile, 4, inner.callbacks());
    };

    ScanBlocks(outerFile, 2, outer.callbacks());

    EXPECT_EQ(log, (std::vector<std::string>{
                       "outer scale 3",
                       "outer yield",
                       "outer yield",
                       "inner scale 1",
                       "inner yield",
                       "inner column 0: 100",
                       "inner yield",
                       "inner column 1: 417",
                       "inner yield",
                       "inner column 2: 50",
                       "inner yield",
                       "inner column 3: 417",
                       "outer yield",
                       "outer column 0: 9",
                       "outer yield",
                       "outer yield",
                       "outer yield",
                       "outer column 1: 6",
                   }));
}

TEST_F(BlockScanTest, FileThatShrinksDuringTheScanEndsAtItsNewEnd) {
    // Larger than any read-ahead buffer of the order of 1 MiB; cut to a little over half at the
    // first block, which leaves 10058 full blocks and 218 bytes.
    constexpr std::size_t Size = 8u << 20;
    constexpr std::size_t NewSize = (4u << 20) + 100;
    std::vector<int> runs(Size / BlockSize, 2);
    const std::string fileName = writeBlocks("shrinking.bin", runs, Size % BlockSize);
    ScanRecorder recorder;
    recorder.logYields = false;
    recorder.onYield = [&] {
        if (recorder.yields == 1)
            fs::resize_file(fileName, NewSize);
    };
    const auto columnCount = static_cast<std::int64_t>(runs.size());

    ScanOutcome outcome;
    const auto error = ioErrorOf([&] { outcome = ScanBlocks(fileName, columnCount, recorder.callbacks()); });

    EXPECT_FALSE(error.has_value()) << error->what();
    EXPECT_EQ(recorder.scales, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(recorder.yields, 10058);
    EXPECT_EQ(recorder.columns.size(), 10058u);
    EXPECT_EQ(recorder.columns.back(), 10057);
    EXPECT_EQ(outcome.bytesRead, static_cast<std::int64_t>(NewSize));
    EXPECT_TRUE(outcome.endedEarly);
}

// A stop ends the scan before the file does, but the file has not become shorter.
TEST_F(BlockScanTest, StopIsNoEarlyEnd) {
    const std::string fileName = writeBlocks("ten.bin", std::vector<int>(10, 2));
    std::stop_source stop;
    ScanRecorder recorder;
    recorder.onYield = [&] {
        if (recorder.yields == 3)
            stop.request_stop();
    };

    const ScanOutcome outcome = ScanBlocks(fileName, 1, recorder.callbacks(), stop.get_token());

    EXPECT_EQ(outcome.bytesRead, 3 * BlockSize);
    EXPECT_FALSE(outcome.endedEarly);
}

// The scan over a reader that was handed the first bytes of the file already, as a front end
// that read the header from a pipe has them: the blocks are the file's from offset 0, and the
// scale is the one given.
TEST_F(BlockScanTest, ReaderWithTheFirstBytesReadAlreadyScansFromOffsetZero) {
    const std::vector<int> runs{417, 2, 99, 3, 250, 7, 30};
    const std::vector<std::uint8_t> bytes = blocksFile(runs, 10);
    InputFile file(folder.write("seven.bin", bytes));
    std::array<std::uint8_t, 4> header{};
    file.readExact(header.data(), header.size());
    BufferedReader reader(file, header);
    ScanRecorder recorder;

    const ScanOutcome outcome =
        ScanBlocks(reader, 2, static_cast<std::int64_t>(bytes.size()), recorder.callbacks());

    EXPECT_EQ(recorder.scales, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(recorder.values, (std::vector<int>{417, 99, 250}));
    EXPECT_EQ(outcome.bytesRead, static_cast<std::int64_t>(bytes.size()));
    EXPECT_FALSE(outcome.endedEarly);
}

// The scale of a file over 4 GiB needs 64-bit sizes; its first columns are enough to show that
// the scan reads on at the right pace. The file is sparse: its holes read as 0x00.
TEST_F(BlockScanTest, FileOver4GiBHasTheScaleOfItsFullSize) {
    constexpr std::int64_t Size = (std::int64_t{4} << 30) + std::int64_t{1000} * BlockSize;
    constexpr std::int64_t ColumnCount = 460;
    constexpr std::int64_t BlocksPerColumn = Size / BlockSize / ColumnCount;
    static_assert(BlocksPerColumn == 22392);
    const std::string fileName = folder.write("big.bin", {});
    fs::resize_file(fileName, static_cast<std::uintmax_t>(Size));
    std::stop_source stop;
    ScanRecorder recorder;
    recorder.logYields = false;
    const ScanCallbacks callbacks = recorder.callbacks();
    const ScanCallbacks stopping{callbacks.reportScale,
                                 [&](std::int64_t column, int value) {
                                     callbacks.reportColumn(column, value);
                                     if (column == 2)
                                         stop.request_stop();
                                 },
                                 callbacks.yieldToEvents};

    ScanBlocks(fileName, ColumnCount, stopping, stop.get_token());

    EXPECT_EQ(recorder.scales, (std::vector<std::int64_t>{BlocksPerColumn}));
    EXPECT_EQ(recorder.columns, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(recorder.values, (std::vector<int>{417, 417, 417}));
    EXPECT_EQ(recorder.yields, 3 * BlocksPerColumn);
}

struct StopCase {
    const char* name;
    std::int64_t stopAtYield;
    std::vector<std::string> log;
};

const StopCase StopCases[] = {
    {"AtFirstBlock", 1, {"scale 5", "yield"}},
    {"InFirstGroup", 3, {"scale 5", "yield", "yield", "yield"}},
    {"InSecondGroup",
     7,
     {"scale 5", "yield", "yield", "yield", "yield", "yield", "column 0: 40", "yield", "yield"}},
    // The window closed while the last block of a group was being handled: the group is complete
    // but no longer reported.
    {"AtLastBlockOfGroup", 5, {"scale 5", "yield", "yield", "yield", "yield", "yield"}},
};

class ScanStopTest : public BlockScanTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ScanStopTest, StopFromEventHandlingEndsBeforeTheNextBlock) {
    const std::string fileName = writeBlocks("ten.bin", {2, 40, 3, 4, 5, 300, 7, 8, 9, 10});
    std::stop_source stop;
    ScanRecorder recorder;
    recorder.onYield = [&] {
        if (recorder.yields == GetParam().stopAtYield)
            stop.request_stop();
    };

    ScanBlocks(fileName, 2, recorder.callbacks(), stop.get_token());

    EXPECT_EQ(recorder.ownLog, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Stops, ScanStopTest, ::testing::ValuesIn(StopCases), caseName<StopCase>);

struct ScanFailureCase {
    const char* name;
    std::string (*makeFileName)(const TempFolder& folder);
    int code;
};

const ScanFailureCase ScanFailureCases[] = {
    {"MissingFile", [](const TempFolder& folder) { return folder / "missing.mp3"; }, 2},
    {"MissingFolder", [](const TempFolder& folder) { return folder / "gone/song.mp3"; }, 3},
    {"FolderChosenAsFile", [](const TempFolder& folder) { return folder.path().string(); }, 5},
};

class ScanFailureTest : public BlockScanTest, public ::testing::WithParamInterface<ScanFailureCase> {};

TEST_P(ScanFailureTest, ThrowsBeforeReportingAnything) {
    ScanRecorder recorder;
    const auto error =
        ioErrorOf([&] { ScanBlocks(GetParam().makeFileName(folder), 460, recorder.callbacks()); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), GetParam().code);
    EXPECT_TRUE(recorder.ownLog.empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, ScanFailureTest, ::testing::ValuesIn(ScanFailureCases),
                         caseName<ScanFailureCase>);

#ifdef __linux__

std::size_t openDescriptorCount() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// The scan ends on a short read, a stop request, a failing callback or a file error; every way
// out closes the file.
TEST_F(BlockScanTest, EveryWayOutClosesTheFile) {
    const std::string fileName = writeBlocks("three.bin", {2, 3, 4});
    const std::size_t before = openDescriptorCount();
    ScanRecorder recorder;

    ScanBlocks(fileName, 1, recorder.callbacks());
    EXPECT_EQ(openDescriptorCount(), before) << "after the last block";

    std::stop_source stop;
    recorder.onYield = [&] {
        stop.request_stop();
    };
    ScanBlocks(fileName, 1, recorder.callbacks(), stop.get_token());
    EXPECT_EQ(openDescriptorCount(), before) << "after a stop";

    recorder.onYield = [] {
        throw std::runtime_error("window closed");
    };
    EXPECT_THROW(ScanBlocks(fileName, 1, recorder.callbacks()), std::runtime_error);
    EXPECT_EQ(openDescriptorCount(), before) << "after a callback threw";

    EXPECT_THROW(ScanBlocks(folder.path().string(), 1, recorder.callbacks()), IoError);
    EXPECT_EQ(openDescriptorCount(), before) << "after a folder was refused";
}

// A pipe delivers what its writer has written so far, here a few bytes at a time; the scan must
// still measure whole blocks, and a pipe has no size, so every block is a column.
TEST_F(BlockScanTest, PipeDeliveringSmallPiecesStillGivesWholeBlocks) {
    const std::vector<std::uint8_t> bytes = blocksFile({417, 2, 99, 3, 250}, 10);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::jthread writer([&bytes, writeEnd = ends[1]] {
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(100, bytes.size() - done);
            const ssize_t written = ::write(writeEnd, bytes.data() + done, piece);
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(writeEnd);
    });
    ScanRecorder recorder;

    ScanBlocks("/dev/fd/" + std::to_string(ends[0]), 460, recorder.callbacks());
    writer.join();
    ::close(ends[0]);

    EXPECT_EQ(recorder.scales, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(recorder.values, (std::vector<int>{417, 2, 99, 3, 250}));
}

#endif

} // namespace
