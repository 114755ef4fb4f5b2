/*
 * Checks when ScanProgress reads its clock and what it writes to standard error, with a clock that
 * the tests move by hand. A test starts a scan with a file size, reports blocks, and compares the
 * collected text with every carriage return in it.
 */
#include "cli/ScanProgress.h"

#include "cli/Console.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using cli::ScanProgress;

// A clock that moves only when the test says so, and counts how often it is read.
struct FakeClock {
    ScanProgress::Clock::time_point now{};
    int reads = 0;

    ScanProgress::Now function() {
        // The function keeps a pointer to this object, so the clock must stay in place for as long
        // as the progress uses it.
        return [this] {
            ++reads;
            return now;
        };
    }
};

class ScanProgressTest : public ::testing::Test {
protected:
    void blocks(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i)
            progress.block();
    }

    // The order of the members matters: each is built from those above it, and progress needs both
    // console and clock.
    std::ostringstream out, err;
    cli::Console console{out, err};
    FakeClock clock;
    ScanProgress progress{console, clock.function()};
};

constexpr std::int64_t Check = ScanProgress::BlocksPerCheck;

TEST_F(ScanProgressTest, ReadsTheClockOnlyEveryBlocksPerCheckBlocks) {
    progress.start("Scan", 100 * Check * 417);
    // Only the difference counts, so start itself may read the clock. Check - 1 blocks and 1 more
    // make the first read, 3 * Check blocks another three.
    const int readsAtStart = clock.reads;

    blocks(Check - 1);
    EXPECT_EQ(clock.reads, readsAtStart);
    blocks(1);
    EXPECT_EQ(clock.reads, readsAtStart + 1);
    blocks(3 * Check);
    EXPECT_EQ(clock.reads, readsAtStart + 4);
}

TEST_F(ScanProgressTest, StaysSilentForTheFirstHalfSecond) {
    progress.start("Scan", 100 * Check * 417);

    clock.now += 499ms;
    blocks(50 * Check);
    progress.finish();

    EXPECT_EQ(err.str(), "");
}

TEST_F(ScanProgressTest, ShowsThePercentageOfTheFileWhenItChangesAndErasesItAtTheEnd) {
    // With this size Check blocks are expected to make 1 %, which gives the percentages below.
    progress.start("Scan 1/2", 100 * Check * 417);

    clock.now += 600ms;
    blocks(Check);     // 1 %
    blocks(Check / 2); // still 1 %: the clock is not even read
    blocks(Check / 2); // 2 %
    progress.finish();

    // Each text starts with a carriage return and so overwrites the one before. The 13 blanks at
    // the end cover the 13 characters of "Scan 1/2: 2 %".
    EXPECT_EQ(err.str(), "\rScan 1/2: 1 %"
                         "\rScan 1/2: 2 %"
                         "\r             \r");
    EXPECT_EQ(out.str(), "");
}

TEST_F(ScanProgressTest, NeverPassesAHundredPercentOfAGrowingFile) {
    progress.start("Scan", Check * 417);

    clock.now += 1s;
    // Three times the stated size is reported, yet the text appears once, because 100 % does not
    // change any more.
    blocks(3 * Check);

    EXPECT_EQ(err.str(), "\rScan: 100 %");
}

TEST_F(ScanProgressTest, ShowsNothingWithoutAFileSize) {
    progress.start("Scan", 0);

    clock.now += 1s;
    blocks(3 * Check);

    EXPECT_EQ(err.str(), "");
}

TEST_F(ScanProgressTest, StartsAfreshForTheNextFile) {
    progress.start("Scan 1/2", 100 * Check * 417);
    clock.now += 1s;
    blocks(Check);
    progress.finish();
    progress.start("Scan 2/2", 100 * Check * 417);
    blocks(Check); // only 1 s after the first start, but no time since this one
    clock.now += 1s;
    // Two times Check since the second start give 2 %; blocks carried over from the first file
    // would make it 3 %.
    blocks(Check);

    EXPECT_EQ(err.str(), "\rScan 1/2: 1 %"
                         "\r             \r"
                         "\rScan 2/2: 2 %");
}

} // namespace
