// --details end to end: the stream report after the header, and nothing else changed.
#include "BlockFiles.h"
#include "CliTest.h"

#include <gtest/gtest.h>

namespace {

const std::string RealFile = MPEGHEADER_TEST_DATA "/cli/sine-1khz-128k.mp3";

// What the walk must find in RealFile. Oracles: ffprobe -count_frames (40 frames, 44100 Hz, 128 kbit/s),
// mediainfo (MPEG 1 Layer 3, joint stereo, constant bitrate) and a walk over the frame lengths in
// Python (40 frames of 417 or 418 bytes fill the 16718 bytes exactly, no CRC). The duration is
// 40 * 1152 / 44100 s; lame -t wrote no Info frame, so no LAME tag is found either.
const std::string RealFileStreamText = "\n"
                                       "Stream\n"
                                       "First Frame:          0\n"
                                       "MPEG Version:         MPEG 1\n"
                                       "MPEG Layer:           Layer 3\n"
                                       "Sampling Rate:        44100 Hz\n"
                                       "Mode:                 Joint-Stereo\n"
                                       "Frames:               40\n"
                                       "Duration:             1.045 s\n"
                                       "Bitrate Mode:         CBR\n"
                                       "Bitrate:              128 kBit/s\n"
                                       "Min Bitrate:          128 kBit/s\n"
                                       "Max Bitrate:          128 kBit/s\n"
                                       "Sync Losses:          0\n"
                                       "Truncated Last Frame: No\n"
                                       "Tags:                 none\n"
                                       "Info Frame:           none\n"
                                       "Encoder:              none\n"
                                       "CRC:                  0 checked, 0 failed\n";

const Json RealFileStreamJson = {
    {"firstFrameOffset", 0},
    {"version", "MPEG 1"},
    {"layer", "Layer 3"},
    {"samplingRate", 44100},
    {"mode", "Joint-Stereo"},
    {"frames", 40},
    {"durationSeconds", 1.045},
    {"bitrateMode", "CBR"},
    {"averageBitrate", 128},
    {"minBitrate", 128},
    {"maxBitrate", 128},
    {"syncLosses", Json::array()},
    {"truncatedLastFrame", false},
    {"tags", Json::array()},
    {"info", nullptr},
    {"encoder", nullptr},
    {"crc", {{"checked", 0}, {"failed", 0}}},
};

TEST_F(CliTest, DetailsOfARealFileFollowItsHeaderLines) {
    const ProgramResult plain = run({RealFile});
    const ProgramResult details = run({"--details", RealFile});

    EXPECT_EQ(details.out, plain.out + RealFileStreamText);
    EXPECT_EQ(details.err, "");
    EXPECT_EQ(details.exitStatus, 0);
}

TEST_F(CliTest, DetailsOfARealFileAsJson) {
    const Json plain = runJson({RealFile});
    ProgramResult result;
    const Json details = runJson({"--details", RealFile}, &result);

    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0]["stream"], RealFileStreamJson);
    Json withoutStream = details[0];
    withoutStream.erase("stream");
    EXPECT_EQ(withoutStream, plain[0]);
    EXPECT_EQ(result.exitStatus, 0);
}

// The text with every stream report taken out, and how many there were.
std::pair<std::string, int> withoutStreamReports(std::string text) {
    int reports = 0;
    for (std::size_t begin; (begin = text.find("\nStream\n")) != std::string::npos;) {
        const std::size_t crcLine = text.find("\nCRC:", begin);
        if (crcLine == std::string::npos)
            break;
        text.erase(begin, text.find('\n', crcLine + 1) + 1 - begin);
        ++reports;
    }
    return {text, reports};
}

class DetailsTest : public CliTest {
protected:
    void SetUp() override {
        // A header at offset 0 and seven blocks; an ID3 tag in front of frames; a file too short
        // for a header; a missing one.
        std::vector<std::uint8_t> blocks = blocksFile({10, 30, 417, 2, 5, 4, 200});
        const std::uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
        std::copy(std::begin(header), std::end(header), blocks.begin());
        folder.write("blocks.mp3", blocks);
        std::vector<std::uint8_t> tagged{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
        const std::vector<std::uint8_t> audio = readAll(RealFile);
        tagged.insert(tagged.end(), audio.begin(), audio.end());
        folder.write("tagged.mp3", tagged);
        folder.write("short.mp3", std::vector<std::uint8_t>{0xFF, 0xFB});
    }

    const std::vector<std::string> files{"blocks.mp3", "missing.mp3", RealFile, "short.mp3", "tagged.mp3"};
};

TEST_F(DetailsTest, AddNothingButTheStreamReportBetweenHeaderAndScan) {
    std::vector<std::string> arguments{"--scan", "--columns", "3"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<std::string> withDetails = arguments;
    withDetails.insert(withDetails.begin(), "--details");

    const ProgramResult plain = run(arguments);
    const ProgramResult details = run(withDetails);

    const auto [rest, reports] = withoutStreamReports(details.out);
    EXPECT_EQ(rest, plain.out);
    EXPECT_EQ(reports, 3) << "one for each file whose header was read";
    // Right after the header lines, before the scale line.
    EXPECT_NE(details.out.find("Bitrate Index: 9\n\nStream\n"), std::string::npos);
    EXPECT_NE(details.out.find("failed\nEin Teilstrich = "), std::string::npos);
    EXPECT_EQ(details.err, plain.err);
    EXPECT_EQ(details.exitStatus, 1);
}

TEST_F(DetailsTest, AddOnlyTheStreamObjectAndOnlyWhereTheHeaderWasRead) {
    std::vector<std::string> arguments{"--scan", "--columns", "3"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<std::string> withDetails = arguments;
    withDetails.insert(withDetails.begin(), "--details");

    const Json plain = runJson(arguments);
    const Json details = runJson(withDetails);

    ASSERT_EQ(details.size(), plain.size());
    for (std::size_t i = 0; i < details.size(); ++i) {
        Json object = details[i];
        EXPECT_EQ(object.contains("stream"), object.contains("header")) << object["file"];
        object.erase("stream");
        EXPECT_EQ(object, plain[i]);
    }
    // The stream object stands between the header fields and the scan.
    std::vector<std::string> keys;
    for (const auto& [key, value] : details[0].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "stream", "scan"}));
}

} // namespace
