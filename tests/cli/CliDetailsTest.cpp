// --details end to end: the stream report after the header, and nothing else changed.
#include "tests/cli/CliTest.h"
#include "tests/support/BlockFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::string RealFile = MPEGHEADER_TEST_DATA "/cli/sine-1khz-128k.mp3";

// What the walk must find in RealFile. Oracles: ffprobe -count_frames (40 frames, 44100 Hz, 128 kbit/s),
// mediainfo (MPEG 1 Layer 3, joint stereo, constant bitrate) and a walk over the frame lengths in
// Python (40 frames of 417 or 418 bytes fill the 16718 bytes exactly, no CRC). The duration is
// 40 * 1152 / 44100 s; lame -t wrote no Info frame, so no LAME tag is found either, and there is
// neither an info tag's nor a gapless duration. The size estimate is 16718 * 8 / 128000 s.
const std::string RealFileStreamText = "\n"
                                       "Stream\n"
                                       "First Frame:          0\n"
                                       "MPEG Version:         MPEG 1\n"
                                       "MPEG Layer:           Layer 3\n"
                                       "Sampling Rate:        44100 Hz\n"
                                       "Mode:                 Joint-Stereo\n"
                                       "Frames:               40\n"
                                       "Duration:             1.045 s\n"
                                       "Durations:            frames 1.045 s, info tag none, gapless none, "
                                       "size estimate 1.045 s\n"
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
    {"skippedBeforeFirstFrame", 0},
    {"rejectedSyncs", {{"count", 0}, {"firstOffset", nullptr}}},
    {"version", "MPEG 1"},
    {"layer", "Layer 3"},
    {"samplingRate", 44100},
    {"mode", "Joint-Stereo"},
    {"frames", 40},
    {"durationSeconds", 1.045},
    {"samples", 46080},
    {"durations", {{"frames", 1.045}, {"infoTag", nullptr}, {"gapless", nullptr}, {"sizeEstimate", 1.045}}},
    {"bitrateMode", "CBR"},
    {"averageBitrate", 128},
    {"minBitrate", 128},
    {"maxBitrate", 128},
    {"syncLosses", Json::array()},
    {"syncLossCount", 0},
    {"truncatedLastFrame", false},
    {"tags", Json::array()},
    {"id3v2Count", 0},
    {"info", nullptr},
    {"encoder", nullptr},
    {"crc", {{"checked", 0}, {"failed", 0}}},
    {"audioDigest", nullptr},
    {"bandwidth", nullptr},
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

// LAME with an ID3v2.3 tag before the audio, an ID3v1.1 tag after it, and an Info frame with a
// LAME tag: every line of the report has a value. Offset 0 holds "ID3", which the header lines
// decode as they are; the details find the first frame behind the tag. The values are those of
// the stream fixtures' table (tests/data/README.md: mediainfo's trace for the tags and the Info
// frame at 216, mutagen for the Info and LAME tags, ffprobe's 13 packets; 13 * 1152 / 44100 s).
// The gapless duration, (13 * 1152 - 576 - 1170) / 44100 s, is the 13230 samples that
// lame --decode gives back, the 0.3 s of the source; the size estimate is the 4516 bytes from
// the Info frame to the end, ID3v1 tag included, at 96 kbit/s.
TEST_F(CliTest, DetailsOfAFileWithTagsAndAnInfoFrame) {
    const ProgramResult result = run({"--details", MPEGHEADER_TEST_DATA "/stream/lame_id3v2_id3v1.mp3"});

    const std::string stream =
        "\n"
        "Stream\n"
        "First Frame:          216\n"
        "MPEG Version:         MPEG 1\n"
        "MPEG Layer:           Layer 3\n"
        "Sampling Rate:        44100 Hz\n"
        "Mode:                 Joint-Stereo\n"
        "Frames:               13\n"
        "Duration:             0.340 s\n"
        "Durations:            frames 0.340 s, info tag 0.340 s, gapless 0.300 s, size estimate 0.376 s\n"
        "Bitrate Mode:         CBR\n"
        "Bitrate:              96 kBit/s\n"
        "Min Bitrate:          96 kBit/s\n"
        "Max Bitrate:          96 kBit/s\n"
        "Sync Losses:          0\n"
        "Truncated Last Frame: No\n"
        "Tags:                 ID3v2.3 at 0, 216 bytes\n"
        "                      ID3v1.1 at 4604, 128 bytes\n"
        "Info Frame:           Info: 13 frames, 4388 bytes, TOC, quality 57\n"
        "Encoder:              LAME3.100, CBR, lowpass 15100 Hz, delay 576, padding 1170, "
        "tag CRC ok\n"
        "CRC:                  0 checked, 0 failed\n";
    ASSERT_GE(result.out.size(), stream.size());
    EXPECT_EQ(result.out.substr(result.out.size() - stream.size()), stream);
    EXPECT_NE(result.out.find("Sync Word:     Sync nicht $FFF\n"), std::string::npos);
    EXPECT_EQ(result.exitStatus, 0);
}

// A frame at 0 and two breaks in the chain: 100 bytes spliced in at 2089, and a frame cut short
// at 5115, which loses the one after it (mediainfo: "Synchronisation lost" at 0x829 and 0x159D;
// ffprobe's packets at 2089 and 5533 hold 100 and 218 bytes before their frames).
TEST_F(CliTest, DetailsOfAFileWithSyncLossesAsJson) {
    const Json json = runJson({"--details", MPEGHEADER_TEST_DATA "/stream/sync_losses.mp3"});

    const Json expected = {
        {"firstFrameOffset", 0},
        {"skippedBeforeFirstFrame", 0},
        {"rejectedSyncs", {{"count", 0}, {"firstOffset", nullptr}}},
        {"version", "MPEG 1"},
        {"layer", "Layer 3"},
        {"samplingRate", 44100},
        {"mode", "Joint-Stereo"},
        {"frames", 20},
        {"durationSeconds", 0.522}, // 20 * 1152 / 44100 = 0.52245 s
        {"samples", 23040},
        // The 8677 bytes at 128 kbit/s: the spliced bytes count too.
        {"durations",
         {{"frames", 0.522}, {"infoTag", nullptr}, {"gapless", nullptr}, {"sizeEstimate", 0.542}}},
        {"bitrateMode", "CBR"},
        {"averageBitrate", 128},
        {"minBitrate", 128},
        {"maxBitrate", 128},
        // The frame at 5115 lost 200 bytes: the next frame's header stands inside it.
        {"syncLosses", Json::array({{{"offset", 2089}, {"skipped", 100}, {"cut", false}},
                                    {{"offset", 5533}, {"skipped", 218}, {"cut", true}}})},
        {"syncLossCount", 2},
        {"truncatedLastFrame", false},
        {"tags", Json::array()},
        {"id3v2Count", 0},
        {"info", nullptr},
        {"encoder", nullptr},
        {"crc", {{"checked", 0}, {"failed", 0}}},
        {"audioDigest", nullptr},
        {"bandwidth", nullptr},
    };
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["stream"], expected);
}

// A file of two million empty ID3v2 tags back to back (20 MB): its report lists the first ones and
// counts them all, in text and in JSON, instead of one line or object for each (which took
// gigabytes).
TEST_F(CliTest, DetailsOfAChainOfEmptyTagsCountThem) {
    constexpr std::size_t Tags = 2000000;
    const std::vector<std::uint8_t> empty{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> chain;
    chain.reserve(Tags * empty.size());
    for (std::size_t i = 0; i < Tags; ++i)
        chain.insert(chain.end(), empty.begin(), empty.end());
    folder.write("chain.mp3", chain);

    const ProgramResult text = run({"--details", "chain.mp3"});
    EXPECT_NE(text.out.find("Tags:                 ID3v2.3 at 0, 10 bytes\n"
                            "                      ID3v2.3 at 10, 10 bytes\n"),
              std::string::npos);
    EXPECT_NE(text.out.find("\n                      ID3v2.3 at 150, 10 bytes\n"
                            "                      1999984 more ID3v2 tags, 2000000 in all\n"
                            "Info Frame:"),
              std::string::npos);
    EXPECT_LT(text.out.size(), 4096u);

    ProgramResult lines;
    const std::vector<Json> objects = runJsonLines({"--details", "chain.mp3"}, &lines);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["stream"]["tags"].size(), 16u);
    EXPECT_EQ(objects[0]["stream"]["id3v2Count"], Tags);
    EXPECT_EQ(objects[0]["stream"]["firstFrameOffset"], nullptr);
    EXPECT_LT(lines.out.size(), 4096u);
    EXPECT_EQ(lines.exitStatus, 0);
}

// Every file of the test data, walked, as JSON lines: each fits the schema (tag types, VBR
// methods, nulls of every kind), and each has its details.
TEST_F(CliTest, DetailsOfEveryTestFileFitTheSchema) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MPEGHEADER_TEST_DATA))
        files += entry.is_regular_file() ? 1 : 0;

    ProgramResult result;
    const std::vector<Json> objects = runJsonLines({"-r", "--all-files", "--details", MPEGHEADER_TEST_DATA}, &result);

    EXPECT_EQ(objects.size(), files);
    for (const Json& object : objects)
        EXPECT_TRUE(object.contains("stream")) << object["file"];
    EXPECT_EQ(result.err, "");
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

    const std::vector<std::string> arguments{
        "--scan",     "--columns",   "3", // a scan of every file, three columns each
        "blocks.mp3", "missing.mp3", RealFile, "short.mp3", "tagged.mp3"};
};

std::vector<std::string> withDetails(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--details");
    return arguments;
}

TEST_F(DetailsTest, AddNothingButTheStreamReportBetweenHeaderAndScan) {
    const ProgramResult plain = run(arguments);
    const ProgramResult details = run(withDetails(arguments));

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
    const Json plain = runJson(arguments);
    const Json details = runJson(withDetails(arguments));

    ASSERT_EQ(details.size(), plain.size());
    for (std::size_t i = 0; i < details.size(); ++i) {
        Json object = details[i];
        EXPECT_EQ(object.contains("stream"), object.contains("header")) << object["file"];
        object.erase("stream");
        EXPECT_EQ(object, plain[i]);
    }
    // The stream object stands between the header fields and the scan.
    EXPECT_EQ(keysOf(details[0]),
              (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "stream", "scan"}));
}

} // namespace

namespace {

// The map of a file with tags on both sides of its audio: as text after the stream details, and
// as JSON the same ranges, every byte in one of them (lame --add-id3v2 --tn 7: ID3v2.3 of 216
// bytes, the Info frame, 20 audio frames, ID3v1.1; tests/data/README.md).
TEST_F(CliTest, MapAccountsForEveryByteAsTextAndJson) {
    const std::string file = MPEGHEADER_TEST_DATA "/stream/lame_id3v2_id3v1.mp3";
    const ProgramResult text = run({"--map", file});
    const std::string::size_type map = text.out.find("\nMap\n");
    ASSERT_NE(map, std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("\nStream\n"), std::string::npos) << "--map alone adds no stream details";

    ProgramResult result;
    const Json json = runJson({"--map", file}, &result);
    ASSERT_EQ(json.size(), 1u);
    const Json& ranges = json[0]["map"];
    EXPECT_EQ(json[0]["mapOmitted"], 0);
    std::vector<std::string> kinds;
    std::int64_t next = 0;
    std::string lines;
    for (const Json& range : ranges) {
        EXPECT_EQ(range["offset"], next);
        next = range["offset"].get<std::int64_t>() + range["length"].get<std::int64_t>();
        kinds.push_back(range["kind"]);
        lines += std::to_string(range["offset"].get<std::int64_t>()) + "\t" +
                 std::to_string(range["length"].get<std::int64_t>()) + "\t" +
                 range["kind"].get<std::string>() + "\t" +
                 (range.contains("frames") ? std::to_string(range["frames"].get<std::int64_t>()) : "-") +
                 "\t" + range.value("note", "") + "\n";
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"id3v2", "info-frame", "audio", "id3v1"}));
    EXPECT_EQ(ranges[0]["note"], "ID3v2.3");
    EXPECT_EQ(ranges[1]["note"], "Info");
    EXPECT_EQ(next, static_cast<std::int64_t>(std::filesystem::file_size(file)));
    EXPECT_EQ(text.out.substr(map + 5), lines);
    EXPECT_EQ(result.exitStatus, 0);
}

// The audio digest is the SHA-256 of the audio frames alone: sha256sum of the file's bytes from
// the first audio frame (after the 216-byte ID3v2 tag and the 313-byte Info frame) to the ID3v1
// tag at 4604 gives it. Tags, the info frame and junk between frames leave it as it is.
TEST_F(CliTest, TheAudioDigestIsThatOfTheAudioFramesAlone) {
    const std::string original = MPEGHEADER_TEST_DATA "/stream/lame_id3v2_id3v1.mp3";
    const std::string digest = "a09e8b4d08384fbe39de9517de0589493ac993e09ead9ac014c92985788a8a84";
    std::vector<std::uint8_t> bytes = readAll(original);
    // Another ID3v1 title, and junk before the first frame.
    bytes[4604 + 3] = 'X';
    bytes.insert(bytes.begin() + 216, 300, 0x5A);
    const std::string changed = folder.write("changed.mp3", bytes);
    for (const std::string& file : {original, changed}) {
        const ProgramResult text = run({"--digest", file});
        EXPECT_NE(text.out.find("\nAudio Digest:         SHA-256 " + digest + "\n"), std::string::npos)
            << text.out;
        const ProgramResult json = run({"--details", "--digest", "--json", file});
        EXPECT_EQ(nlohmann::json::parse(json.out)[0]["stream"]["audioDigest"], digest);
    }
    bytes[1000] ^= 0x01; // a byte of audio
    const ProgramResult damaged = run({"--digest", folder.write("damaged.mp3", bytes)});
    EXPECT_EQ(damaged.out.find(digest), std::string::npos);
    // Without --digest the key is there, null.
    const ProgramResult plain = run({"--details", "--json", original});
    EXPECT_TRUE(nlohmann::json::parse(plain.out)[0]["stream"]["audioDigest"].is_null());
}

} // namespace
