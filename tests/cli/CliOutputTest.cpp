// Output under strain: an endless scan as JSON, output that cannot be written, file names that
// would forge lines or drive the terminal.
#include "tests/cli/CliTest.h"
#include "tests/cli/RunningProgram.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes Mpeg1Layer3{0xFF, 0xFB, 0x90, 0x64};
constexpr std::chrono::seconds Patience{60};
const std::string OutputFailed = "mpegheader-cli: the output could not be written\n";

// /dev/zero never ends: every block is a column of 417, written as "417," into an array that is
// never closed. Between 1 MiB and 17 MiB of that output come 4 million more columns, which the
// tool would need at least 16 MiB to hold; it must hold none of them.
TEST_F(CliTest, JsonScanOfEndlessInputKeepsItsMemoryAndWritesAsItGoes) {
    if (!fs::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc/PID/status to read the peak memory from";
    constexpr std::size_t MiB = std::size_t{1} << 20;
    RunningProgram program(MPEGHEADER_CLI, {"--json", "--scan", "/dev/zero"}, folder.path().string());

    ASSERT_EQ(program.discard(MiB, Patience), MiB) << "no output while scanning";
    const std::int64_t early = program.peakMemory();
    ASSERT_EQ(program.discard(16 * MiB, Patience), 16 * MiB) << "the output stopped";
    const std::int64_t late = program.peakMemory();
    program.signal(SIGTERM);
    const ProgramResult result = program.finish(Patience);

    ASSERT_GT(early, 0);
    EXPECT_LT(late - early, static_cast<std::int64_t>(2 * MiB))
        << "from " << early << " to " << late << " bytes";
    EXPECT_LT(late, static_cast<std::int64_t>(100 * MiB));
    std::cout << "peak memory after 1 MiB of output " << early << " bytes, after 17 MiB " << late
              << " bytes\n";
    EXPECT_EQ(result.err, "mpegheader-cli: size unknown: one block per column; see --blocks-per-column\n");
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
}

// Before the endless input, a finished file is written whole, also when the run is cut short.
TEST_F(CliTest, JsonLinesOfAFinishedFileAreOutBeforeAnEndlessOneEnds) {
    folder.write("a.mp3", blockFile(Mpeg1Layer3, {5, 6}));
    RunningProgram program(MPEGHEADER_CLI, {"--json-lines", "--scan", "a.mp3", "/dev/zero"},
                           folder.path().string());

    const std::string first = program.readLine(Patience);
    program.signal(SIGINT);
    const ProgramResult result = program.finish(Patience);

    EXPECT_TRUE(matchesSchema(first, JsonLayout::Lines)) << first;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Json::parse(first)["scan"]["columns"], Json({5, 6}));
    EXPECT_EQ(result.exitStatus, 128 + SIGINT);
}

struct UnwritableCase {
    const char* label;
    std::vector<std::string> arguments;
};

class UnwritableOutputTest : public CliTest, public ::testing::WithParamInterface<UnwritableCase> {};

// /dev/full takes no byte (ENOSPC). An endless scan must end at the first failed write.
TEST_P(UnwritableOutputTest, FullDeviceEndsTheRunWithStatus1) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    RunOptions options;
    options.outputFile = "/dev/full";
    options.timeout = Patience;

    const ProgramResult result = run(GetParam().arguments, options);

    EXPECT_EQ(result.exitStatus, 1) << "-1: still running after " << Patience.count() << " s";
    EXPECT_NE(result.err.find(OutputFailed), std::string::npos) << result.err;
}

// A reader that has gone (head -2) with SIGPIPE ignored: every write fails with EPIPE. The test
// ignores SIGPIPE, and the program inherits that.
TEST_P(UnwritableOutputTest, ClosedPipeEndsTheRunWithStatus1) {
    RunningProgram program(MPEGHEADER_CLI, GetParam().arguments, folder.path().string());

    ASSERT_EQ(program.discard(1, Patience), 1u);
    program.closeOutput();
    const ProgramResult result = program.finish(Patience);

    EXPECT_EQ(result.exitStatus, 1) << "-1: still running after " << Patience.count() << " s";
    EXPECT_NE(result.err.find(OutputFailed), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Cli, UnwritableOutputTest,
                         ::testing::Values(UnwritableCase{"TextScan", {"--scan", "/dev/zero"}},
                                           UnwritableCase{"JsonScan", {"--json", "--scan", "/dev/zero"}},
                                           UnwritableCase{"JsonLinesScan",
                                                          {"--json-lines", "--scan", "/dev/zero"}}),
                         ByLabel());

TEST_F(CliTest, HelpAndVersionThatCannotBeWrittenEndWithStatus1) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    RunOptions options;
    options.outputFile = "/dev/full";

    for (const char* option : {"--help", "--version"}) {
        const ProgramResult result = run({option}, options);

        EXPECT_EQ(result.exitStatus, 1) << option;
        EXPECT_EQ(result.err, OutputFailed) << option;
    }
}

struct NameCase {
    const char* label;
    std::string name;
    std::string shown;  // as text and messages show it
    std::string inJson; // the string "file" holds: the name where it is UTF-8
};

class FileNameTest : public CliTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameTest, TextAndMessagesShowControlsAndInvalidBytesEscaped) {
    const NameCase& c = GetParam();
    folder.write(c.name, Mpeg1Layer3);

    const ProgramResult found = run({c.name});
    const ProgramResult missing = run({c.name + ".gone"});

    // The name's line, then the header's own lines: nothing forged in between.
    EXPECT_EQ(found.out.substr(0, found.out.find("Sync ok")),
              "File:          " + c.shown + "\nSync Word:     ");
    EXPECT_EQ(found.exitStatus, 0);
    EXPECT_EQ(missing.err, c.shown + ".gone: Datei nicht gefunden.\n");
    EXPECT_EQ(missing.exitStatus, 1);
}

TEST_P(FileNameTest, JsonKeepsTheNameAsItIs) {
    const NameCase& c = GetParam();
    folder.write(c.name, Mpeg1Layer3);

    const Json json = runJson({c.name});

    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["file"], c.inJson);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, FileNameTest,
    ::testing::Values(NameCase{"LineBreakForgingALine", "a\nSync Word:     FAKE", "a\\nSync Word:     FAKE",
                               "a\nSync Word:     FAKE"},
                      NameCase{"EscapeSequence", "\x1b[31mred\x1b[0m.mp3", "\\x1b[31mred\\x1b[0m.mp3",
                               "\x1b[31mred\x1b[0m.mp3"},
                      NameCase{"ByteNotUtf8", "\xFF.mp3", "\\xff.mp3", "\xEF\xBF\xBD.mp3"},
                      NameCase{"Backslash", "a\\x41.mp3", "a\\\\x41.mp3", "a\\x41.mp3"},
                      NameCase{"TabAndCarriageReturn", "a\tb\r.mp3", "a\\tb\\r.mp3", "a\tb\r.mp3"},
                      NameCase{"Umlaut",
                               "Stra\xC3\x9F"
                               "e.mp3",
                               "Stra\xC3\x9F"
                               "e.mp3",
                               "Stra\xC3\x9F"
                               "e.mp3"},
                      NameCase{"Cjk", "\xE9\x9F\xB3\xE6\xA5\xBD.mp3", "\xE9\x9F\xB3\xE6\xA5\xBD.mp3",
                               "\xE9\x9F\xB3\xE6\xA5\xBD.mp3"}),
    ByLabel());

} // namespace
