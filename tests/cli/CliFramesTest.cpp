// --frames end to end: one record per frame of the walk, as text lines after everything else, as
// a "frameList" in the --json object, as lines of their own before the file's line in
// --json-lines. Checked against --details of the same run, against the Python walks of the test
// data (tests/data/stream/frames.py and sideinfo.py), and for flat memory on millions of frames.
#include "tests/cli/CliTest.h"
#include "tests/cli/RunningProgram.h"
#include "tests/support/AddressSanitizer.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

const std::string Data = MPEGHEADER_TEST_DATA;
constexpr std::chrono::seconds Patience{60};

// The column of "damaged"; the coded bandwidth follows it.
constexpr std::size_t DamagedColumn = 12;

const std::string ColumnNames = "frame\toffset\tlength\tbitrate\tmode\tpadding\tcrc\tinfo\tmainDataBegin\t"
                                "mainDataBytes\treservoir\tunusedBytes\tdamaged\tcodedBandwidth\n";

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    return fields;
}

// The frame table at the end of a text output (an empty line and the column names before it), its
// lines split at the tabs.
Rows frameRows(const std::string& text) {
    const std::size_t names = text.find("\n\n" + ColumnNames);
    EXPECT_NE(names, std::string::npos) << "no frame table in\n" << text;
    Rows rows;
    if (names == std::string::npos)
        return rows;
    std::istringstream lines(text.substr(names + 2 + ColumnNames.size()));
    for (std::string line; std::getline(lines, line);)
        rows.push_back(split(line, '\t'));
    return rows;
}

// The lines a Python walk of the test data prints for `file`.
std::vector<std::string> oracleLines(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{Data + "/stream/" + script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProgramResult result = runProgram(MPEGHEADER_PYTHON, all, Data);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return split(result.out, '\n');
}

// A frame record of the JSON as the text table has it.
std::vector<std::string> asRow(const Json& frame) {
    const auto yesNo = [](bool value) {
        return std::string(value ? "yes" : "no");
    };
    const std::string crc = frame["crc"].get<std::string>();
    std::vector<std::string> row{std::to_string(frame["frame"].get<std::int64_t>()),
                                 std::to_string(frame["offset"].get<std::int64_t>()),
                                 std::to_string(frame["length"].get<int>()),
                                 std::to_string(frame["bitrate"].get<int>()),
                                 frame["mode"].get<std::string>(),
                                 yesNo(frame["padding"].get<bool>()),
                                 crc == "none" ? "-" : crc,
                                 yesNo(frame["info"].get<bool>())};
    for (const char* key : {"mainDataBegin", "mainDataBytes", "reservoir", "unusedBytes"})
        row.push_back(frame[key].is_null() ? "-" : std::to_string(frame[key].get<int>()));
    row.push_back(frame["damaged"].is_null() ? "-" : yesNo(frame["damaged"].get<bool>()));
    row.push_back(frame["codedBandwidth"].is_null() ? "-"
                                                    : std::to_string(frame["codedBandwidth"].get<int>()));
    return row;
}

struct FileCase {
    const char* label;
    const char* file; // in tests/data/stream
};

const FileCase FileCases[] = {
    {"VbrWithXingFrame", "lame_vbr_v2.mp3"},
    {"TagsAndInfoFrame", "lame_id3v2_id3v1.mp3"},
    {"TwoSyncLosses", "sync_losses.mp3"},
    {"TruncatedLastFrame", "truncated_last_frame_id3v1.mp3"},
    {"JunkAfterId3v2", "junk_after_id3v2.mp3"},
    {"CrcOneFailed", "lame_crc_one_failed.mp3"},
    {"FreeFormat", "lame_free200.mp3"},
    {"Mpeg25Mono", "lame_mpeg25_8000_cbr8_mono.mp3"},
    {"Layer2Vbr", "twolame_32000_vbr_mono.mp2"},
    {"Layer1", "layer1_44100_128.mp1"},
    {"Vbri", "vbri.mp3"},
    {"NoFrames", "no_frames.mp3"},
};

class FramesOfFile : public CliTest, public ::testing::WithParamInterface<FileCase> {};

// One run with both: the records are the frames the details count, where the details say, and
// the chain they form breaks exactly at the sync losses.
TEST_P(FramesOfFile, AgreeWithTheDetailsOfTheSameWalk) {
    const Json json = runJson({"--details", "--frames", Data + "/stream/" + GetParam().file});
    ASSERT_EQ(json.size(), 1u);
    const Json& stream = json[0]["stream"];
    const Json& frames = json[0]["frameList"];

    std::int64_t audio = 0, checked = 0, failed = 0;
    int minBitrate = 0, maxBitrate = 0;
    std::size_t loss = 0;
    const Json& losses = stream["syncLosses"];
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Json& frame = frames[i];
        SCOPED_TRACE("frame " + frame.dump());
        EXPECT_EQ(frame["frame"], i);
        EXPECT_EQ(frame["info"], i == 0 && !stream["info"].is_null())
            << "only the first can be the info frame";
        EXPECT_EQ(frame["mainDataBegin"].is_null(), stream["layer"] != "Layer 3");
        if (i == 0) {
            EXPECT_EQ(frame["offset"], stream["firstFrameOffset"]);
        } else {
            // Each frame begins where the one before ends, or where the walk went on after a loss.
            std::int64_t expected =
                frames[i - 1]["offset"].get<std::int64_t>() + frames[i - 1]["length"].get<int>();
            if (loss < losses.size() && losses[loss]["offset"] == expected)
                expected += losses[loss++]["skipped"].get<std::int64_t>();
            EXPECT_EQ(frame["offset"], expected);
        }
        if (frame["info"])
            continue;
        ++audio;
        checked += frame["crc"] != "none" ? 1 : 0;
        failed += frame["crc"] == "failed" ? 1 : 0;
        const int bitrate = frame["bitrate"];
        minBitrate = audio == 1 ? bitrate : std::min(minBitrate, bitrate);
        maxBitrate = std::max(maxBitrate, bitrate);
    }
    // A loss after the last frame runs to the end of the audio: the walk found nothing more.
    if (loss < losses.size() && !frames.empty()) {
        EXPECT_EQ(losses[loss]["offset"],
                  frames.back()["offset"].get<std::int64_t>() + frames.back()["length"].get<int>());
        ++loss;
    }
    EXPECT_EQ(loss, losses.size()) << "every sync loss stands between two frames";
    EXPECT_EQ(audio, stream["frames"]);
    EXPECT_EQ(checked, stream["crc"]["checked"]);
    EXPECT_EQ(failed, stream["crc"]["failed"]);
    EXPECT_EQ(minBitrate, stream["minBitrate"]);
    EXPECT_EQ(maxBitrate, stream["maxBitrate"]);
}

// The text lines say what the JSON records say, field by field.
TEST_P(FramesOfFile, TextLinesAreTheJsonRecords) {
    const std::string file = Data + "/stream/" + GetParam().file;
    const Json json = runJson({"--frames", file});
    const ProgramResult text = run({"--frames", file});

    Rows expected;
    for (const Json& frame : json[0]["frameList"])
        expected.push_back(asRow(frame));
    EXPECT_EQ(frameRows(text.out), expected);
    EXPECT_EQ(text.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Cli, FramesOfFile, ::testing::ValuesIn(FileCases), ByLabel());

// Offsets, lengths, bitrates and padding as frames.py --frames walks the file, the Layer III
// columns as sideinfo.py reads the side information: both written from the standard without the
// C++ code.
class FramesAgainstPython : public CliTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FramesAgainstPython, TextTableMatchesTheIndependentWalks) {
    const std::string file = Data + "/stream/" + GetParam().file;
    const Rows rows = frameRows(run({"--frames", file}).out);

    // "  frame at 417, 104 bytes, 32 kbit/s padded"
    std::vector<std::vector<std::string>> walked;
    for (const std::string& line : oracleLines("frames.py", {"--frames", file})) {
        if (!line.starts_with("  frame at "))
            continue;
        std::istringstream in(line.substr(11));
        std::string offset, length, bytes, bitrate;
        in >> offset >> length >> bytes >> bitrate;
        offset.pop_back();
        walked.push_back({offset, length, bitrate, line.ends_with(" padded") ? "yes" : "no"});
    }
    ASSERT_FALSE(walked.empty());
    ASSERT_EQ(rows.size(), walked.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ((std::vector<std::string>{rows[i][1], rows[i][2], rows[i][3], rows[i][5]}), walked[i])
            << "frame " << i;

    // offset, length, main_data_begin, used, reservoir, unused; Layer III only.
    std::vector<std::vector<std::string>> sides;
    for (const std::string& line : oracleLines("sideinfo.py", {file}))
        if (!line.empty())
            sides.push_back(split(line, '\t'));
    std::vector<std::vector<std::string>> layer3;
    for (const auto& row : rows)
        if (row[8] != "-")
            layer3.push_back({row[1], row[2], row[8], row[9], row[10], row[11]});
    EXPECT_EQ(layer3, sides);
}

INSTANTIATE_TEST_SUITE_P(Cli, FramesAgainstPython,
                         ::testing::Values(FileCase{"LameVbrWithXingFrame", "lame_vbr_v2.mp3"},
                                           FileCase{"LameMpeg2VbrMono", "lame_mpeg2_22050_vbr_mono.mp3"},
                                           FileCase{"TwoSyncLosses", "sync_losses.mp3"},
                                           FileCase{"Layer2Vbr", "twolame_32000_vbr_mono.mp2"}),
                         ByLabel());

// With --deep each frame says whether its main data holds together: in a lame file whose frame 8
// (at 3342) says more big_values than a granule holds, frame 8 alone is damaged,
// as the check's finding says, the info frame is not judged, and every other frame is intact, as
// text and as JSON. Without --deep no frame is judged.
TEST_F(CliTest, FramesWithDeepSayWhichFrameIsDamaged) {
    std::vector<std::uint8_t> bytes = readAll(Data + "/deep/l3_44100_cbr128_joint.mp3");
    // Frame 8 (at 3342) says big_values 511 for its first granule and channel: more pairs than a
    // granule has lines (side information bits 32 to 40, after the 4-byte header).
    bytes.at(3350) = 0xFF;
    bytes.at(3351) |= 0x80;
    folder.write("damaged.mp3", bytes);

    const ProgramResult text = run({"--frames", "--deep", "damaged.mp3"});
    // The flipped byte is audio the LAME tag's music CRC covers too.
    EXPECT_EQ(text.out.rfind("damaged.mp3: errors: damaged-frame at 3342, music-crc-mismatch at 0\n", 0), 0u)
        << text.out;
    const Rows rows = frameRows(text.out);
    ASSERT_GT(rows.size(), 20u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][DamagedColumn], i == 0 ? "-" : i == 8 ? "yes" : "no") << "frame " << i;
        // The coded bandwidth of each intact frame, none for the info frame and the damaged one.
        if (i == 0 || i == 8) {
            EXPECT_EQ(rows[i][DamagedColumn + 1], "-") << "frame " << i;
        } else {
            EXPECT_GE(std::stoi(rows[i][DamagedColumn + 1]), 0) << "frame " << i;
        }
    }
    EXPECT_EQ(rows[8][1], "3342");

    const Json json = runJson({"--frames", "--deep", "damaged.mp3"});
    const Json& frames = json[0]["frameList"];
    ASSERT_EQ(frames.size(), rows.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i]["damaged"], i == 0 ? Json() : Json(i == 8)) << "frame " << i;
    EXPECT_EQ(json[0]["check"]["findings"][0]["code"], "damaged-frame");

    for (const auto& row : frameRows(run({"--frames", "damaged.mp3"}).out)) {
        EXPECT_EQ(row[DamagedColumn], "-");
        EXPECT_EQ(row[DamagedColumn + 1], "-");
    }
}

// Several files, one that is missing and one too short for a header, in every JSON form.
class FramesOfSeveralFiles : public CliTest {
protected:
    void SetUp() override {
        fs::copy_file(Data + "/stream/lame_vbr_v2.mp3", folder / "a.mp3");
        fs::copy_file(Data + "/stream/twolame_32000_vbr_mono.mp2", folder / "b.mp2");
        folder.write("short.mp3", std::vector<std::uint8_t>{0xFF, 0xFB});
    }

    const std::vector<std::string> files{"a.mp3", "missing.mp3", "b.mp2", "short.mp3"};
};

TEST_F(FramesOfSeveralFiles, JsonHasAFrameListWhereTheHeaderWasRead) {
    std::vector<std::string> arguments{"--frames", "--details"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    ProgramResult result;
    const Json json = runJson(arguments, &result);

    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(keysOf(json[0]),
              (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "frameList", "stream"}));
    EXPECT_EQ(json[0]["frameList"].size(), 25u) << "24 audio frames and the Xing frame";
    EXPECT_EQ(keysOf(json[1]), (std::vector<std::string>{"file", "error"}));
    EXPECT_EQ(json[2]["frameList"].size(), json[2]["stream"]["frames"]);
    EXPECT_EQ(keysOf(json[3]), (std::vector<std::string>{"file", "error"}));
    EXPECT_EQ(result.exitStatus, 1);
}

// Each frame a line of its own, "file" first, the frames of a file before the file's own line;
// the same records as the JSON array's.
TEST_F(FramesOfSeveralFiles, JsonLinesPutEachFileFramesBeforeItsLine) {
    std::vector<std::string> arguments{"--frames", "--details"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const Json array = runJson(arguments);
    ProgramResult result;
    const std::vector<Json> lines = runJsonLines(arguments, &result);

    std::vector<Json> expected;
    for (const Json& object : array) {
        for (const Json& frame : object.value("frameList", Json::array())) {
            Json line = {{"file", object["file"]}};
            line.update(frame);
            expected.push_back(line);
        }
        Json withoutFrames = object;
        withoutFrames.erase("frameList");
        expected.push_back(withoutFrames);
    }
    EXPECT_EQ(lines, expected);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(keysOf(lines[0]),
              (std::vector<std::string>{"file", "frame", "offset", "length", "bitrate", "mode", "padding",
                                        "crc", "info", "mainDataBegin", "mainDataBytes", "reservoir",
                                        "unusedBytes", "damaged", "codedBandwidth"}));
    EXPECT_EQ(result.err,
              "missing.mp3: Datei nicht gefunden.\nshort.mp3: Versuch hinter dem Dateiende zu lesen.\n");
    EXPECT_EQ(result.exitStatus, 1);
}

// Text: header lines, stream details, scan, and the frames last; each as it is without the others.
TEST_F(CliTest, FramesComeAfterTheStreamDetailsAndTheScan) {
    const std::string file = Data + "/stream/lame_vbr_v2.mp3";
    const ProgramResult plain = run({file});
    const ProgramResult detailsAndScan = run({"--details", "--scan", "--columns", "5", file});
    const ProgramResult frames = run({"--frames", file});
    const ProgramResult all = run({"--frames", "--scan", "--details", "--columns", "5", file});

    ASSERT_EQ(frames.out.rfind(plain.out, 0), 0u);
    EXPECT_EQ(all.out, detailsAndScan.out + frames.out.substr(plain.out.size()));
    EXPECT_EQ(frames.out.substr(plain.out.size(), ColumnNames.size() + 1), "\n" + ColumnNames);
    EXPECT_EQ(all.exitStatus, 0);
}

// JSON: the frame list before the stream details and the scan, as the walk hands the frames on
// before its summary.
TEST_F(CliTest, JsonFrameListStandsBeforeStreamAndScan) {
    const std::string file = Data + "/stream/lame_vbr_v2.mp3";
    const Json detailsAndScan = runJson({"--details", "--scan", "--columns", "5", file});
    const Json frames = runJson({"--frames", file});
    const Json all = runJson({"--frames", "--scan", "--details", "--columns", "5", file});

    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(keysOf(all[0]), (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk",
                                                        "frameList", "stream", "scan"}));
    EXPECT_EQ(all[0]["frameList"], frames[0]["frameList"]);
    Json withoutFrames = all[0];
    withoutFrames.erase("frameList");
    EXPECT_EQ(withoutFrames, detailsAndScan[0]);
}

// A pipe cannot be walked: --frames refuses it as --details does, before any frame or scan.
TEST_F(CliTest, FramesOfAPipeFailBeforeTheScan) {
    const std::vector<std::uint8_t> bytes = readAll(Data + "/stream/lame_vbr_v2.mp3");
    const std::string content(bytes.begin(), bytes.end());
    const std::string refusal =
        "/dev/stdin: E/A-Fehler 29. Stream details need a seekable file, not a pipe.\n";
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{"--frames", "--scan"},
                                               {"--json", "--frames", "--scan"},
                                               {"--json-lines", "--frames", "--scan"}}) {
        std::vector<std::string> arguments = options;
        arguments.emplace_back("/dev/stdin");
        RunningProgram program(MPEGHEADER_CLI, arguments, folder.path().string());
        program.write(content);
        const ProgramResult result = program.finish(Patience);

        SCOPED_TRACE(options.front());
        EXPECT_EQ(result.err, refusal);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out.find("Ein Teilstrich"), std::string::npos);
        EXPECT_EQ(result.out.find("frame"), std::string::npos);
        EXPECT_EQ(result.out.find("columns"), std::string::npos);
        if (options.front() != "--frames") {
            EXPECT_TRUE(matchesSchema(result.out, options.front() == "--json" ? JsonLayout::Document
                                                                              : JsonLayout::Lines));
        }
    }
}

// MPEG 2 Layer III, 8 kbit/s, 24000 Hz, mono, no CRC: 72 * 8000 / 24000 = 24 bytes a frame, the
// header and 9 bytes of side information, all of it zero (main_data_begin 0, nothing used).
std::vector<std::uint8_t> shortFrames(std::size_t count) {
    std::vector<std::uint8_t> frame(24, 0);
    frame[0] = 0xFF;
    frame[1] = 0xF3;
    frame[2] = 0x14;
    frame[3] = 0xC0;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count * frame.size());
    for (std::size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

// Runs mpegheader-cli with its output thrown away; returns its exit status and its peak resident
// memory in KiB.
std::pair<int, long> runForPeakMemory(const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<char*> argv{const_cast<char*>(MPEGHEADER_CLI)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execv(MPEGHEADER_CLI, argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return {-1, -1};
    return {WEXITSTATUS(status), usage.ru_maxrss};
}

// Ten times the frames, the same memory: the records go out as they come and are not kept.
TEST_F(CliTest, MemoryOfFramesStaysFlatOverMillionsOfFrames) {
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine count toward the peak; "
                        "the plain build measures it";
    folder.write("small.mp3", shortFrames(200'000));
    folder.write("large.mp3", shortFrames(2'000'000));

    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--frames", "--details"}, {"--json", "--frames", "--details"}, {"--json-lines", "--frames"}}) {
        std::vector<std::string> small = options, large = options;
        small.emplace_back("small.mp3");
        large.emplace_back("large.mp3");
        const auto [smallStatus, smallKiB] = runForPeakMemory(small, folder.path().string());
        const auto [largeStatus, largeKiB] = runForPeakMemory(large, folder.path().string());

        SCOPED_TRACE(options.front());
        EXPECT_EQ(smallStatus, 0);
        EXPECT_EQ(largeStatus, 0);
        ASSERT_GT(smallKiB, 0);
        std::cout << options.front() << ": peak memory 200,000 frames " << smallKiB
                  << " KiB, 2,000,000 frames " << largeKiB << " KiB\n";
        EXPECT_LE(largeKiB - smallKiB, 1024);
    }
}

// The records of the short frames themselves: every one where the one before ends, all of its
// 11 bytes of main data unused and left to the next as its reservoir.
TEST_F(CliTest, FramesOfShortFramesTileTheFile) {
    folder.write("a.mp3", shortFrames(1000));

    const Rows rows = frameRows(run({"--frames", "a.mp3"}).out);

    ASSERT_EQ(rows.size(), 1000u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i],
                  (std::vector<std::string>{std::to_string(i), std::to_string(i * 24), "24", "8", "Mono",
                                            "no", "-", "no", "0", "0", i == 0 ? "0" : "11", "11", "-", "-"}));
}

// A write that fails while the walk hands on frames ends the run, also from inside the walk.
TEST_F(CliTest, FramesThatCannotBeWrittenEndTheRun) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    folder.write("a.mp3", shortFrames(200'000));
    RunOptions options;
    options.outputFile = "/dev/full";
    options.timeout = Patience;

    for (const char* format : {"--frames", "--json", "--json-lines"}) {
        std::vector<std::string> arguments{format, "a.mp3"};
        if (std::string(format) != "--frames")
            arguments.insert(arguments.begin(), "--frames");
        const ProgramResult result = run(arguments, options);

        EXPECT_EQ(result.exitStatus, 1) << format;
        EXPECT_EQ(result.err, "mpegheader-cli: the output could not be written\n") << format;
    }
}

} // namespace
