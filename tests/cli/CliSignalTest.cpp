// Runs cut short by SIGINT (Ctrl+C on the terminal) and SIGTERM: the progress line is erased,
// the output collected so far is written, and the status tells the signal.
#include "tests/cli/CliTest.h"
#include "tests/cli/RunningProgram.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
constexpr std::chrono::seconds Patience{60};

// A sparse file of 64 GiB: its holes read as 0x00, and a scan of it takes far longer than any
// test waits, so the signal always comes while it runs.
std::string endlessFile(const TempFolder& folder) {
    const std::string file = folder.write("big.bin", {});
    fs::resize_file(file, std::uintmax_t{64} << 30);
    return file;
}

std::string contentOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text report of a scan that was cut short: its header lines and scale line, then columns
// 0, 1, 2, ... each on a whole line of its own. Returns how many columns there are, -1 when the
// text is not of that form.
long columnsOfCutScan(const std::string& text, int blocksPerColumn) {
    const std::string scale = "Ein Teilstrich = " + std::to_string(blocksPerColumn) +
                              " MPEG Bl\xC3\xB6"
                              "cke\n";
    const std::size_t start = text.find(scale);
    if (start == std::string::npos || (!text.empty() && text.back() != '\n'))
        return -1;
    std::istringstream lines(text.substr(start + scale.size()));
    long expected = 0;
    for (std::string line; std::getline(lines, line); ++expected) {
        if (line != std::to_string(expected) + "\t417")
            return -1;
    }
    return expected;
}

// Ctrl+C typed on the terminal once the progress line shows. Standard output goes to a file, so
// the columns still collected must reach it; the terminal must be left without the progress text.
TEST_F(CliTest, CtrlCErasesTheProgressLineWritesTheColumnsAndEndsWithStatus130) {
    endlessFile(folder);
    const std::string output = folder / "out.txt";
    RunOptions options;
    options.timeout = Patience + std::chrono::seconds(10);

    const ProgramResult script =
        runProgram(MPEGHEADER_PYTHON,
                   {MPEGHEADER_TEST_SOURCE "/interrupt-on-terminal.py", MPEGHEADER_CLI, output, "--scan",
                    "--blocks-per-column", "1000", "big.bin"},
                   folder.path().string(), options);

    ASSERT_EQ(script.exitStatus, 0) << script.err;
    const Json ended = Json::parse(script.out);
    ASSERT_TRUE(ended["interrupted"].get<bool>()) << "no progress line appeared: " << ended["terminal"];
    EXPECT_EQ(ended["exitStatus"], 128 + SIGINT) << "signal " << ended["signal"];
    // The terminal's last bytes draw the progress line and then blank it out:
    // "\rScan: 3 %" and "\r" + 9 blanks + "\r".
    const std::string terminal = ended["terminal"].get<std::string>();
    std::smatch last;
    ASSERT_TRUE(std::regex_search(terminal, last, std::regex("\r(Scan: [0-9]+ %)\r( *)\r$"))) << terminal;
    EXPECT_EQ(last[2].length(), last[1].length());
    // Half a second of scanning gives a few thousand columns of 1000 blocks, less than the 64 KiB
    // that the tool collects before it writes: they all reach the file only after the signal.
    EXPECT_GT(columnsOfCutScan(contentOf(output), 1000), 0) << contentOf(output);
}

// SIGTERM, as a service manager or `kill` sends it, while the columns go into a pipe. The first
// column line comes with the first 64 KiB of output; the signal follows, and the columns
// collected after those must come out too, on whole lines.
TEST_F(CliTest, SigtermWritesTheColumnsAndEndsWithStatus143) {
    endlessFile(folder);
    RunningProgram program(MPEGHEADER_CLI, {"--scan", "--blocks-per-column", "10", "big.bin"},
                           folder.path().string());

    std::string text;
    while (text.find("\n0\t417\n") == std::string::npos) {
        const std::string line = program.readLine(Patience);
        ASSERT_FALSE(line.empty()) << "no first column";
        text += line;
    }
    program.signal(SIGTERM);
    const ProgramResult result = program.finish(Patience);

    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_GT(columnsOfCutScan(text + result.out, 10), 0) << result.out;
    EXPECT_EQ(result.err, "");
}

// Whether the program `pid` holds `path` open, waiting for it at most `timeout`.
bool holdsOpen(pid_t pid, const std::string& path, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    const fs::path descriptors = fs::path("/proc") / std::to_string(pid) / "fd";
    do {
        std::error_code error;
        for (fs::directory_iterator entry(descriptors, error); !error && entry != fs::directory_iterator();
             entry.increment(error)) {
            std::error_code unreadable;
            if (fs::read_symlink(entry->path(), unreadable) == path)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

struct EndlessListCase {
    const char* label;
    std::vector<std::string> arguments;
    int signal;
};

class EndlessListTest : public CliTest, public ::testing::WithParamInterface<EndlessListCase> {};

// A list that never yields a name to open: /dev/zero read as NUL-separated names is endless
// empty names, read as lines one endless line. The first signal ends the run, as in a scan.
// Should it not, the program is killed after a minute and the status is -1.
TEST_P(EndlessListTest, FirstSignalEndsTheRun) {
    const EndlessListCase& c = GetParam();
    RunningProgram program(MPEGHEADER_CLI, c.arguments, folder.path().string());
    // The signals are taken over before the list is opened: from then on the first one counts.
    ASSERT_TRUE(holdsOpen(program.pid(), "/dev/zero", Patience)) << "the list was never opened";

    program.signal(c.signal);
    const ProgramResult result = program.finish(Patience);

    EXPECT_EQ(result.exitStatus, 128 + c.signal);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, EndlessListTest,
    ::testing::Values(EndlessListCase{"EmptyNames", {"--files-from", "/dev/zero", "--null"}, SIGINT},
                      EndlessListCase{
                          "EmptyNamesAsJson", {"--json", "--files-from", "/dev/zero", "--null"}, SIGTERM},
                      // The first 64 KiB of the line are handed out as a name, which names no file; the rest
                      // of the line is skipped.
                      EndlessListCase{"OneEndlessLine", {"--files-from", "/dev/zero"}, SIGTERM}),
    ByLabel());

} // namespace
