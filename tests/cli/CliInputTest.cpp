// Input that is not an ordinary file at rest: a pipe, a block device, a file that shrinks while
// it is scanned.
#include "tests/cli/CliTest.h"
#include "tests/cli/RunningProgram.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

const Bytes Mpeg1Layer3{0xFF, 0xFB, 0x90, 0x64};
// Only a program that hangs takes this long; the test then fails instead of waiting for ever.
constexpr std::chrono::seconds Patience{60};

const std::string SizeUnknown =
    "mpegheader-cli: size unknown: one block per column; see --blocks-per-column\n";

std::string textOf(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Runs the tool with `arguments` and /dev/stdin as its file, which is a pipe that carries
// `content`: the pipe holds 64 KiB, so content up to that size is written before the tool reads.
ProgramResult runOnPipe(const std::string& folder, std::vector<std::string> arguments, const Bytes& content) {
    arguments.emplace_back("/dev/stdin");
    RunningProgram program(MPEGHEADER_CLI, arguments, folder);
    program.write(textOf(content));
    return program.finish(Patience);
}

// What the text report says after its "File:" line.
std::string afterFileLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// A JSON object without its "file".
Json withoutFile(Json object) {
    object.erase("file");
    return object;
}

struct PipeCase {
    const char* label;
    Bytes content;
};

class PipeTest : public CliTest, public ::testing::WithParamInterface<PipeCase> {};

// The header read takes the first four bytes out of the pipe; the scan must still begin at byte
// 0. Read from the pipe, the blocks of the made-up file would each end in the next block's
// header bytes, and every column would be 2.
TEST_P(PipeTest, GivesTheHeaderAndColumnsOfTheFileItCarries) {
    folder.write("a.mp3", GetParam().content);
    const std::vector<std::string> options{"--scan", "--blocks-per-column", "3"};

    std::vector<std::string> onFile = options;
    onFile.emplace_back("a.mp3");
    const ProgramResult fileText = run(onFile);
    const ProgramResult pipeText = runOnPipe(folder.path().string(), options, GetParam().content);
    std::vector<std::string> jsonOptions = options;
    jsonOptions.insert(jsonOptions.begin(), "--json");
    const Json fileJson = runJson(std::vector<std::string>(onFile));
    ProgramResult pipeJson = runOnPipe(folder.path().string(), jsonOptions, GetParam().content);

    EXPECT_EQ(pipeText.out.rfind("File:          /dev/stdin\n", 0), 0u) << pipeText.out;
    EXPECT_EQ(afterFileLine(pipeText.out), afterFileLine(fileText.out));
    EXPECT_NE(fileText.out.find("Ein Teilstrich = 3 MPEG Bl"), std::string::npos);
    EXPECT_EQ(pipeText.err, "");
    EXPECT_EQ(pipeText.exitStatus, 0);
    ASSERT_TRUE(matchesSchema(pipeJson.out, JsonLayout::Document));
    const Json pipe = Json::parse(pipeJson.out);
    ASSERT_EQ(pipe.size(), 1u);
    EXPECT_EQ(withoutFile(pipe[0]), withoutFile(fileJson[0]));
    EXPECT_EQ(pipeJson.exitStatus, 0);
}

Bytes realLameFile() {
    std::ifstream in(MPEGHEADER_TEST_DATA "/cli/sine-1khz-128k.mp3", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

INSTANTIATE_TEST_SUITE_P(
    Cli, PipeTest,
    ::testing::Values(PipeCase{"MadeUpBlocks", blockFile(Mpeg1Layer3, {10, 30, 417, 2, 5, 4, 200, 9, 6}, 50)},
                      PipeCase{"RealLameFile", realLameFile()}),
    ByLabel());

// A pipe's size cannot be known: the columns cannot be fitted, and the user is told how to
// choose the group size instead.
TEST_F(CliTest, PipeOfUnknownSizeGetsOneBlockPerColumnAndSaysSo) {
    const Bytes content = blockFile(Mpeg1Layer3, {10, 30, 417, 2, 5}, 100);

    const ProgramResult result = runOnPipe(folder.path().string(), {"--json", "--scan"}, content);

    ASSERT_TRUE(matchesSchema(result.out, JsonLayout::Document));
    const Json json = Json::parse(result.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["scan"], Json({{"blocksPerColumn", 0}, {"columns", {10, 30, 417, 2, 5}}}));
    EXPECT_EQ(result.err, SizeUnknown);
    EXPECT_EQ(result.exitStatus, 0);
}

// The walk needs the whole file and its end: a pipe fails there, before it is read any further,
// and the file gets no scan either, as after any failure.
TEST_F(CliTest, DetailsOfAPipeAreAFailureThatSaysWhy) {
    const Bytes content = blockFile(Mpeg1Layer3, {10, 30, 417});

    const ProgramResult result =
        runOnPipe(folder.path().string(), {"--json", "--details", "--scan"}, content);

    ASSERT_TRUE(matchesSchema(result.out, JsonLayout::Document));
    const Json json = Json::parse(result.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(keysOf(json[0]),
              (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "error"}));
    EXPECT_EQ(json[0]["error"], Json({{"code", 29}, {"message", "E/A-Fehler 29."}}));
    EXPECT_EQ(result.err, "/dev/stdin: E/A-Fehler 29. Stream details need a seekable file, not a pipe.\n");
    EXPECT_EQ(result.exitStatus, 1);
}

// A loop device over a file, made with losetup and taken away again.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& file) {
        for (const char* program : {"/usr/sbin/losetup", "/sbin/losetup"}) {
            if (!fs::exists(program))
                continue;
            program_ = program;
            const ProgramResult made = runProgram(program_, {"--find", "--show", file}, "/");
            if (made.exitStatus == 0 && made.out.size() > 1)
                name_ = made.out.substr(0, made.out.size() - 1);
            else
                failure_ = made.err;
            return;
        }
        failure_ = "no losetup";
    }
    ~LoopDevice() {
        if (!name_.empty())
            runProgram(program_, {"--detach", name_}, "/");
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& name() const { return name_; }
    const std::string& failure() const { return failure_; }

private:
    std::string program_;
    std::string name_;
    std::string failure_;
};

// A block device has a size, though not one that stat gives: its capacity. With it the blocks
// fit the columns, and the walk finds the device's end as a file's.
TEST_F(CliTest, BlockDeviceIsFittedIntoTheColumnsByItsCapacity) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a loop device needs root";
    // 750 sectors of 512 bytes, as a loop device has whole sectors only: 920 blocks, 2 per column.
    Bytes content = blockFile(Mpeg1Layer3, std::vector<int>(920, 7));
    content.resize(750 * 512, 0x00);
    const std::string file = folder.write("disk.img", content);
    const LoopDevice device(file);
    if (device.name().empty())
        GTEST_SKIP() << "no loop device here: " << device.failure();

    ProgramResult result;
    const Json onDevice = runJson({"--details", "--scan", device.name()}, &result);
    const Json onFile = runJson({"--details", "--scan", "disk.img"});

    ASSERT_EQ(onDevice.size(), 1u);
    EXPECT_EQ(onDevice[0]["scan"]["blocksPerColumn"], 2);
    EXPECT_EQ(onDevice[0]["scan"]["columns"].size(), 460u);
    EXPECT_EQ(withoutFile(onDevice[0]), withoutFile(onFile[0]));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

// The file is cut from 1 GiB to 256 MiB while it is scanned. The tool writes a column per block
// into a pipe that the test does not read meanwhile: after the scale line it can get at most
// the pipe's and its own buffers' worth of columns ahead, some 15000 blocks or 6 MB of the file,
// far short of the cut. The file is sparse: its holes read as 0x00.
TEST_F(CliTest, FileThatShrinksDuringTheScanKeepsItsColumnsAndIsReported) {
    constexpr std::int64_t CutTo = std::int64_t{256} << 20;
    const std::string file = folder.write("shrinking.bin", {});
    fs::resize_file(file, std::uintmax_t{1} << 30);
    RunningProgram program(MPEGHEADER_CLI, {"--scan", "--blocks-per-column", "1", "shrinking.bin"},
                           folder.path().string());

    std::string scale;
    while (scale.rfind("Ein Teilstrich", 0) != 0) {
        scale = program.readLine(Patience);
        ASSERT_FALSE(scale.empty()) << "no scale line";
    }
    fs::resize_file(file, CutTo);
    const ProgramResult result = program.finish(Patience);

    const std::size_t lastLine = result.out.rfind('\n', result.out.size() - 2);
    EXPECT_EQ(result.out.substr(lastLine + 1), std::to_string(CutTo / 417 - 1) + "\t417\n");
    EXPECT_EQ(result.err, "shrinking.bin: the file became shorter during the scan\n");
    EXPECT_EQ(result.exitStatus, 0);
}

} // namespace
