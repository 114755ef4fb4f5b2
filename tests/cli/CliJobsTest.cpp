// Files side by side (--jobs): their results in the order of the names, byte for byte what one
// file after another gives, whichever of them is done first.
#include "tests/cli/CliTest.h"
#include "tests/cli/RunningProgram.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const std::string Data = MPEGHEADER_TEST_DATA;
const Names JobCounts{"2", "16"};

// The 40 frames of a real 128 kbit/s encoding, `times` over: a stream of 40 * times frames.
std::vector<std::uint8_t> longStream(int times) {
    const std::vector<std::uint8_t> frames = readAll(Data + "/cli/sine-1khz-128k.mp3");
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < times; ++i)
        stream.insert(stream.end(), frames.begin(), frames.end());
    return stream;
}

// A batch whose first file takes longest, so that the files after it are done before it and
// wait; the second long one holds more frames than a waiting file may hold. Between them real
// encodings with and without findings, a file that is missing, one too short for a header and a
// folder.
class JobsTest : public CliTest {
protected:
    void SetUp() override {
        folder.write("01 long.mp3", longStream(150));
        copy("/stream/sync_losses.mp3", "02 sync.mp3");
        fs::create_directory(folder.path() / "04 album");
        copy("/stream/lame_cbr128.mp3", "04 album/inside.mp3");
        folder.write("05 short.mp3", std::vector<std::uint8_t>{0xFF, 0xFB});
        copy("/stream/lame_id3v2_id3v1.mp3", "06 tagged.mp3");
        folder.write("07 long.mp3", longStream(120));
        copy("/stream/ffmpeg_mp2_44100_160.mp2", "08 layer2.mp2");
        copy("/stream/truncated_last_frame.mp3", "09 cut.mp3");
        copy("/stream/junk_after_id3v2.mp3", "10 junk.mp3");
        copy("/stream/lame_vbr_v2.mp3", "11 vbr.mp3");
        copy("/stream/lame_crc_one_failed.mp3", "12 crc.mp3");
        copy("/stream/lame_free200.mp3", "13 free.mp3");
        copy("/stream/lame_mpeg25_8000_cbr8_mono.mp3", "14 mpeg25.mp3");
    }

    void copy(const std::string& from, const std::string& to) const {
        fs::copy_file(Data + from, folder.path() / to);
    }

    const Names files{"01 long.mp3",   "02 sync.mp3", "03 missing.mp3", "04 album",     "05 short.mp3",
                      "06 tagged.mp3", "07 long.mp3", "08 layer2.mp2",  "09 cut.mp3",   "10 junk.mp3",
                      "11 vbr.mp3",    "12 crc.mp3",  "13 free.mp3",    "14 mpeg25.mp3"};

    ProgramResult runWithJobs(Names arguments, const std::string& jobs) const {
        arguments.insert(arguments.begin(), {"--jobs", jobs});
        return run(arguments);
    }
};

struct JobsCase {
    const char* label;
    Names options;
    bool walk = false; // the folder walked with -r instead of the names given
};

class JobsOutputTest : public JobsTest, public ::testing::WithParamInterface<JobsCase> {};

TEST_P(JobsOutputTest, SideBySideGivesTheBytesOfOneAfterAnother) {
    Names arguments = GetParam().options;
    if (GetParam().walk)
        arguments.insert(arguments.end(), {"-r", "."});
    else
        arguments.insert(arguments.end(), files.begin(), files.end());

    const ProgramResult alone = runWithJobs(arguments, "1");

    ASSERT_FALSE(alone.out.empty());
    for (const std::string& jobs : JobCounts) {
        const ProgramResult together = runWithJobs(arguments, jobs);
        EXPECT_TRUE(together.out == alone.out) << jobs << " jobs:\n" << together.out.substr(0, 2000);
        EXPECT_EQ(together.err, alone.err) << jobs << " jobs";
        EXPECT_EQ(together.exitStatus, alone.exitStatus) << jobs << " jobs";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, JobsOutputTest,
    ::testing::Values(
        JobsCase{"Headers", {}}, JobsCase{"CheckLines", {"--check"}},
        JobsCase{"DeepCheckWithDetailsAndDigest", {"--check", "--deep", "--details", "--digest"}},
        JobsCase{"JsonWithMap", {"--json", "--check", "--details", "--map"}},
        JobsCase{"JsonLinesWithFrames", {"--json-lines", "--frames", "--details"}},
        JobsCase{"TextFramesAfterTheRest", {"--frames", "--check", "--scan"}},
        JobsCase{"Scan", {"--scan", "--columns", "7"}},
        JobsCase{"JsonScanAndFrames", {"--json", "--scan", "--blocks-per-column", "3", "--frames"}},
        JobsCase{"ProblemsOnly", {"--check", "--problems-only", "--details"}},
        JobsCase{"RepairPlans", {"--repair", "--dry-run", "--details"}},
        JobsCase{"FolderWalked", {"--json-lines", "--check", "--deep"}, true}),
    ByLabel());

// Copies are written in the order of the files: the second of two files of one name in --output-dir
// fails as it does one after the other, not whichever is done first; a file named twice in place
// is repaired once and then found in order.
TEST_F(JobsTest, RepairedCopiesAreNamedInTheOrderOfTheFiles) {
    const auto prepare = [this] {
        for (const char* part : {"x", "y", "out"}) {
            fs::remove_all(folder.path() / part);
            fs::create_directory(folder.path() / part);
        }
        // x's copy is a long walk, y's a short one: y is done first.
        std::vector<std::uint8_t> longDamaged = readAll(Data + "/repair/leading_junk_lame_vbr.mp3");
        const std::vector<std::uint8_t> tail = longStream(100);
        longDamaged.insert(longDamaged.end(), tail.begin(), tail.end());
        folder.write("x/track01.mp3", longDamaged);
        copy("/repair/junk_between_lame_vbr_crc.mp3", "y/track01.mp3");
        copy("/repair/trailing_junk_ffmpeg_lame.mp3", "y/track02.mp3");
    };
    struct Named {
        Names arguments;
        const char* written; // the file whose bytes say which file was first
    };
    const std::vector<Named> runs{
        {{"--repair", "--output-dir", "out", "x/track01.mp3", "y/track01.mp3", "y/track02.mp3"},
         "out/track01.mp3"},
        {{"--repair", "--in-place", "y/track01.mp3", "x/track01.mp3", "y/track01.mp3", "y/track02.mp3"},
         "y/track01.mp3"},
        // Pictures are named in turn too.
        {{"--spectrogram", "out", "x/track01.mp3", "y/track01.mp3"}, "out/track01.mp3.png"},
    };

    for (const Named& named : runs) {
        const Names& arguments = named.arguments;
        prepare();
        const ProgramResult alone = runWithJobs(arguments, "1");
        const std::vector<std::uint8_t> written = readAll(folder / named.written);
        ASSERT_FALSE(written.empty()) << named.written;
        for (const std::string& jobs : JobCounts) {
            prepare();
            const ProgramResult together = runWithJobs(arguments, jobs);
            EXPECT_EQ(together.out, alone.out) << arguments[1] << ", " << jobs << " jobs";
            EXPECT_EQ(together.err, alone.err) << arguments[1] << ", " << jobs << " jobs";
            EXPECT_EQ(together.exitStatus, alone.exitStatus);
            EXPECT_TRUE(readAll(folder / named.written) == written)
                << named.written << ", " << jobs << " jobs";
        }
    }
}

// A signal while the file being written out is still at work: what it wrote stays, and of the
// files after it, done long before, nothing is written; as one after another would have it.
TEST_F(JobsTest, SignalKeepsWhatWasWrittenAndNothingOfTheFilesAfter) {
    // A sparse file of 64 GiB, scanned far longer than the test waits.
    fs::resize_file(folder.write("03 endless.bin", {}), std::uintmax_t{64} << 30);
    constexpr std::chrono::seconds Patience{60};

    for (const std::string& jobs : {std::string("1"), std::string("8")}) {
        RunningProgram program(MPEGHEADER_CLI,
                               {"--jobs", jobs, "--scan", "--blocks-per-column", "10", "02 sync.mp3",
                                "03 endless.bin", "06 tagged.mp3", "08 layer2.mp2"},
                               folder.path().string());
        std::string text;
        while (text.find("File:          03 endless.bin\n") == std::string::npos ||
               text.find("\n0\t417\n") == std::string::npos) {
            const std::string line = program.readLine(Patience);
            ASSERT_FALSE(line.empty()) << jobs << " jobs: no first column of the endless file";
            text += line;
        }
        program.signal(SIGTERM);
        const ProgramResult result = program.finish(Patience);
        text += result.out;

        EXPECT_EQ(result.exitStatus, 128 + SIGTERM) << jobs << " jobs";
        EXPECT_EQ(result.err, "") << jobs << " jobs";
        EXPECT_EQ(text.rfind("File:", 0), 0u);
        EXPECT_EQ(text.find("06 tagged.mp3"), std::string::npos) << jobs << " jobs";
        EXPECT_EQ(text.find("08 layer2.mp2"), std::string::npos) << jobs << " jobs";
        EXPECT_EQ(text.back(), '\n') << jobs << " jobs";
        const std::string before = run({"--scan", "--blocks-per-column", "10", "02 sync.mp3"}).out;
        EXPECT_EQ(text.substr(0, before.size()), before) << jobs << " jobs";
    }
}

} // namespace
