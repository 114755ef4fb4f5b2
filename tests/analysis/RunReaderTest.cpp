// Reading runs of a file behind the thread that hands them on: the bytes in order, a small file
// without a thread, a large one on threads that serve one file after another.

#include "analysis/io/RunReader.h"

#include "analysis/check/FileAnalysis.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/ReadPool.h"
#include "tests/analysis/CaseName.h"
#include "tests/analysis/ErrorCapture.h"
#include "tests/support/TempFolder.h"

#include <condition_variable>
#include <cstdint>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

using namespace mpeg;

namespace {

constexpr std::int64_t MiB = std::int64_t{1} << 20;

// Bytes that differ from one offset to the next, so that a run read from the wrong place shows.
std::vector<std::uint8_t> countingBytes(std::int64_t size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// What one reader took, and on which threads.
struct Taken {
    std::vector<std::uint8_t> bytes;
    std::set<std::thread::id> threads;
};

// Hands on "frames" of `frameLength` bytes from `from` to `to`, every `gapEvery`th one left out
// (junk between frames), with their bytes or without, and returns what was taken.
Taken readRuns(InputFile& file, const std::vector<std::uint8_t>& content, std::int64_t from, std::int64_t to,
               int frameLength, int gapEvery, bool withBytes, std::vector<std::uint8_t>& expected) {
    Taken taken;
    RunReader reader(file, [&taken](std::span<const std::uint8_t> bytes) {
        taken.bytes.insert(taken.bytes.end(), bytes.begin(), bytes.end());
        taken.threads.insert(std::this_thread::get_id());
    });
    int frame = 0;
    for (std::int64_t at = from; at < to; at += frameLength, ++frame) {
        const std::int64_t end = std::min<std::int64_t>(at + frameLength, to);
        if (gapEvery != 0 && frame % gapEvery == gapEvery - 1)
            continue;
        const std::span<const std::uint8_t> bytes =
            withBytes
                ? std::span(content).subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at))
                : std::span<const std::uint8_t>();
        reader.add(at, end, bytes);
        expected.insert(expected.end(), content.begin() + at, content.begin() + end);
    }
    EXPECT_TRUE(reader.finish());
    return taken;
}

struct RunCase {
    const char* name;
    std::int64_t size;
    int frameLength;
    int gapEvery; // 0: the frames follow one another
    bool withBytes;
};

class RunReaderTest : public ::testing::TestWithParam<RunCase> {};

// Small and large, adjacent and with gaps, bytes handed on or read: every byte of the runs, in
// their order, and nothing else.
TEST_P(RunReaderTest, TakesTheRunsBytesInTheirOrder) {
    const RunCase& run = GetParam();
    TempFolder folder;
    const std::vector<std::uint8_t> content = countingBytes(run.size);
    InputFile file(folder.write("runs.bin", content));

    std::vector<std::uint8_t> expected;
    const Taken taken =
        readRuns(file, content, 13, run.size, run.frameLength, run.gapEvery, run.withBytes, expected);

    ASSERT_EQ(taken.bytes.size(), expected.size());
    EXPECT_TRUE(taken.bytes == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunReaderTest,
    ::testing::Values(RunCase{"SmallFileFramesHandedOn", 200'000, 417, 0, true},
                      RunCase{"SmallFileRead", 200'000, 417, 0, false},
                      RunCase{"SmallFileWithJunk", 200'000, 418, 3, true},
                      // Past the bytes taken in the handing thread: the rest from the file.
                      RunCase{"JustPastInlineHandedOn", MiB + 5000, 1044, 0, true},
                      RunCase{"JustPastInlineRead", MiB + 5000, 1044, 0, false},
                      RunCase{"LargeFileHandedOn", 11 * MiB, 1044, 0, true},
                      RunCase{"LargeFileWithJunk", 11 * MiB, 1045, 5, true},
                      RunCase{"LargeFileRead", 11 * MiB, 1441, 7, false}),
    caseName<RunCase>);

// A file of less than RunReader::InlineBytes of runs is taken where the runs are handed on: no
// thread is asked for, neither for the frames' bytes in hand nor for runs to read.
TEST(RunReaderThreads, SmallFileIsTakenInTheHandingThread) {
    TempFolder folder;
    const std::vector<std::uint8_t> content = countingBytes(300'000);
    InputFile file(folder.write("small.bin", content));

    for (const bool withBytes : {true, false}) {
        std::vector<std::uint8_t> expected;
        const Taken taken = readRuns(file, content, 0, 300'000, 417, 4, withBytes, expected);
        EXPECT_EQ(taken.threads, std::set<std::thread::id>{std::this_thread::get_id()}) << withBytes;
        EXPECT_TRUE(taken.bytes == expected);
    }
}

// Large files one after another are read on the pool's threads, which serve them all: the files
// of a batch do not each start a thread of their own.
TEST(RunReaderThreads, LargeFilesOneAfterAnotherShareThePoolsThreads) {
    TempFolder folder;
    const std::vector<std::uint8_t> content = countingBytes(9 * MiB);
    InputFile file(folder.write("large.bin", content));

    std::set<std::thread::id> threads;
    constexpr int Files = 6;
    for (int i = 0; i < Files; ++i) {
        std::vector<std::uint8_t> expected;
        const Taken taken = readRuns(file, content, 0, 9 * MiB, 1044, 0, true, expected);
        EXPECT_TRUE(taken.bytes == expected);
        threads.insert(taken.threads.begin(), taken.threads.end());
    }
    threads.erase(std::this_thread::get_id());
    EXPECT_GE(threads.size(), 1u);
    EXPECT_LT(threads.size(), static_cast<std::size_t>(Files));
}

TEST(RunReaderThreads, RunPastTheEndOfTheFileFailsAtFinish) {
    TempFolder folder;
    InputFile file(folder.write("short.bin", countingBytes(3 * MiB)));

    // A few bytes read where the file ends, and runs far past the bytes read inline.
    for (const std::int64_t from : {3 * MiB - 1000, std::int64_t{0}}) {
        const std::int64_t size = from == 0 ? 12 * MiB : 5000;
        RunReader reader(file, [](std::span<const std::uint8_t>) {});
        reader.add(from, from + size);
        const std::optional<IoError> error = ioErrorOf([&reader] { reader.finish(); });
        ASSERT_TRUE(error.has_value()) << size;
        EXPECT_TRUE(error->is(IoError::ReadPastEnd)) << size;
    }
}

TEST(RunReaderThreads, AbandonedReadingEndsFalseAndTakesNoMore) {
    TempFolder folder;
    InputFile file(folder.write("large.bin", countingBytes(20 * MiB)));
    std::int64_t taken = 0;

    RunReader reader(file, [&taken](std::span<const std::uint8_t> bytes) {
        taken += static_cast<std::int64_t>(bytes.size());
    });
    reader.abandon();
    reader.add(0, 20 * MiB);

    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(taken, 0);
}

// The check's music CRC and the digest of a short real file, as a batch walks one file after
// another: taken from the walk's bytes, without a thread of the pool.
TEST(RunReaderThreads, CheckAndDigestOfSmallFilesAskForNoThread) {
    const std::size_t before = ReadPool::shared().started();
    for (int i = 0; i < 20; ++i) {
        InputFile file(std::string(MPEGHEADER_TEST_DATA) + "/stream/lame_cbr128.mp3");
        WalkOptions options;
        options.check = true;
        options.digest = true;
        const FileWalk walk = walkFile(file, options);
        ASSERT_TRUE(walk.stream.musicCrc.has_value());
        EXPECT_EQ(walk.stream.audioDigest.value_or("").size(), 64u);
        EXPECT_EQ(walk.check->find("music-crc-mismatch"), nullptr);
    }
    EXPECT_EQ(ReadPool::shared().started(), before);
}

TEST(ReadPoolTest, RunsEveryTaskOnAtMostItsThreads) {
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
    std::set<std::thread::id> threads;
    {
        ReadPool pool(2);
        for (int i = 0; i < 40; ++i)
            pool.post([&] {
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                ++finished;
                done.notify_all();
            });
        std::unique_lock lock(mutex);
        done.wait(lock, [&finished] { return finished == 40; });
        EXPECT_LE(pool.started(), 2u);
    }
    EXPECT_LE(threads.size(), 2u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

} // namespace
