// The stream details as text (the report that every front end shows) and as the "stream" object
// of the JSON output, on stream descriptions made by hand.
#include "analysis/report/ReportText.h"
#include "cli/Console.h"
#include "cli/JsonReport.h"
#include "tests/cli/CliTest.h"
#include "tests/cli/SchemaCheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using mpeg::MpegVersion;

// Sets the four shape fields that the expected outputs print; other fields of FrameShape keep
// their defaults.
mpeg::FrameShape frameShape(MpegVersion version, int layer, int samplingRate, mpeg::ChannelMode mode) {
    mpeg::FrameShape shape;
    shape.version = version;
    shape.layer = layer;
    shape.samplingRate = samplingRate;
    shape.mode = mode;
    return shape;
}

// Every field set: tags before and after the audio, bytes skipped before the first frame, a sync
// loss, a cut-off last frame, an Info frame with all its fields and a LAME tag.
mpeg::StreamInfo fullStream() {
    // Starts from the defaults of StreamInfo. Where another builder below leaves a field out, its
    // expected text and JSON rely on that default, such as CBR in tagChainStream.
    mpeg::StreamInfo info;
    // The offsets fit together: the ID3v2.3 tag covers bytes 0 to 4088, the 17 skipped bytes are
    // 4089 to 4105, and the first frame starts at 4106. Change one and the others must follow.
    info.firstFrameOffset = 4106;
    info.firstFrame = frameShape(MpegVersion::Mpeg1, 3, 44100, mpeg::ChannelMode::JointStereo);
    info.mode = mpeg::ChannelMode::JointStereo;
    info.frames = 1252;
    // Set on its own first, because the assignment to the whole of durations further down reads
    // this value back for two of its members.
    info.durations.frames = 1252.0 * 1152 / 44100; // 32.70530...
    info.bitrateMode = mpeg::BitrateMode::Cbr;
    info.averageBitrate = 128;
    info.minBitrate = 128;
    info.maxBitrate = 128;
    // 1252 frames of 1152 samples give the 1442304 that the JSON expects; the text report has no
    // row for samples.
    info.samples = 1252 * 1152;
    // In order: frames, info tag, gapless, size estimate. The braces are evaluated before the
    // assignment, so they still see the value set above. Gapless takes delay and padding away:
    // 1442304 - 576 - 1124 = 1440604 samples, shown as 32.667 s. The size estimate counts from the
    // first frame to the end of the ID3v1 tag, 20975000 + 128 = 20975128, at 128000 bit/s; it lies
    // so far from the other three that a mix-up shows.
    info.durations = {info.durations.frames, info.durations.frames,
                      (1252.0 * 1152 - 576 - 1124) / 44100, // 32.66676...
                      (20975128.0 - 4106) * 8 / 128000};    // 1310.688875
    info.skippedBeforeFirstFrame = 17;
    // The count, then the offset of the first one, which has to lie among the skipped bytes 4089
    // to 4105.
    info.rejectedSyncs = {2, 4090};
    // Offset and bytes skipped; the loss keeps its default for the rest, which the JSON shows as
    // "cut": false. The count on the next line is a field of its own, so it must be kept in step
    // by hand.
    info.syncLosses = {{123456, 517}};
    info.syncLossCount = 1;
    // Both outputs tell only that an offset is present ("Yes", true), not its value. From here to
    // the ID3v1 tag are 400 bytes, fewer than the 417 or 418 of a frame at 128 kbit/s and 44100
    // Hz.
    info.truncatedFrameOffset = 20974600;
    info.tags = {{"ID3v2.3", 0, 4089}, {"ID3v1", 20975000, 128}};
    // Counts ID3v2 tags alone, so the ID3v1 entry above does not add to it. As it equals the
    // number of ID3v2 entries listed, the text gets no row about further tags.
    info.id3v2Count = 1;
    // Type, frames, bytes, table of contents, quality. The bytes run from the first frame to the
    // ID3v1 tag: 20975000 - 4106 = 20970894.
    info.info = mpeg::InfoTag{"Info", 1252, 20970894, true, 57};
    // Delay 576 and padding 1124 are the numbers taken off in the gapless duration above; they are
    // written twice, so change both together. Music length and music CRC are not given and come
    // out as 0 in the JSON.
    info.encoder = mpeg::EncoderTag{"LAME3.100", "CBR", 17000, 576, 1124, true};
    // Checked first, then failed.
    info.crc = {3, 1};
    return info;
}

// MPEG 2.5 at 8 kHz, VBR, three sync losses, three tags; a Xing tag that gives only the frames
// and a LAME tag without lowpass whose CRC does not match.
mpeg::StreamInfo brokenStream() {
    mpeg::StreamInfo info;
    info.firstFrameOffset = 1034;
    info.firstFrame = frameShape(MpegVersion::Mpeg25, 3, 8000, mpeg::ChannelMode::Mono);
    info.mode = mpeg::ChannelMode::Mono;
    info.frames = 300;
    // Layer III has 576 samples a frame at this MPEG version, half of the 1152 used in fullStream.
    info.durations.frames = 300.0 * 576 / 8000; // 21.6
    info.samples = 300 * 576;
    // Gapless loses the delay of 1105 only, as the padding is 0: 171695 / 8000 = 21.461875 s. The
    // size estimate takes the file's end at 70200 + 128 = 70328; the 69294 bytes after offset 1034
    // last 69.294 s at 8 kbit/s, where the average of 24 kbit/s would give 23.098 s.
    info.durations = {info.durations.frames, info.durations.frames,
                      (300.0 * 576 - 1105) / 8000,  // 21.461875
                      (70328.0 - 1034) * 8 / 8000}; // 69.294 at the first frame's 8 kbit/s
    info.skippedBeforeFirstFrame = 3;
    // A count of one makes the text say "1 false sync", where fullStream has "2 false syncs". The
    // offset is the first skipped byte, 1034 - 3.
    info.rejectedSyncs = {1, 1031};
    // Has to be set here, since a stream with frames that leaves it alone is reported as CBR.
    info.bitrateMode = mpeg::BitrateMode::Vbr;
    info.averageBitrate = 24;
    info.minBitrate = 8;
    info.maxBitrate = 64;
    // Each loss gets its own row under the count, in the order given here. The sizes are not in
    // rising order, so sorting by size would fail the comparison.
    info.syncLosses = {{5000, 3}, {9000, 1200}, {15000, 42}};
    info.syncLossCount = 3;
    // The APEv2 tag ends at 70000 + 200 = 70200, where the ID3v1.1 tag begins.
    info.tags = {{"ID3v2.4", 0, 1034}, {"APEv2", 70000, 200}, {"ID3v1.1", 70200, 128}};
    info.id3v2Count = 1;
    // The text leaves out whatever is absent, so only the frames remain. The JSON keeps every key:
    // null for the missing bytes and quality, false for the table of contents.
    info.info = mpeg::InfoTag{"Xing", 300, std::nullopt, false, std::nullopt};
    // The missing lowpass drops out of the text and is null in the JSON, while a padding of 0 is a
    // value and is still printed.
    info.encoder = mpeg::EncoderTag{"LAME3.99r", "VBR mtrh", std::nullopt, 1105, 0, false};
    return info;
}

// Free format, Layer 1, stereo, without any tag.
mpeg::StreamInfo freeFormatStream() {
    mpeg::StreamInfo info;
    info.firstFrameOffset = 0;
    // info.mode is left at its default here, and the expected outputs say Stereo, as this shape
    // does.
    info.firstFrame = frameShape(MpegVersion::Mpeg2, 1, 22050, mpeg::ChannelMode::Stereo);
    info.frames = 100;
    info.durations.frames = 100.0 * 384 / 22050; // 1.74149...
    info.samples = 100 * 384;
    // The two values present part at the third decimal: 38400 / 22050 = 1.74149 gives 1.741, and
    // 1.7416 gives 1.742. The two empty ones read "none" in the text and null in the JSON.
    info.durations = {info.durations.frames, std::nullopt, std::nullopt, 1.7416};
    info.bitrateMode = mpeg::BitrateMode::FreeFormat;
    // Average, minimum and maximum all differ, so a swap between the three rows shows.
    info.averageBitrate = 450;
    info.minBitrate = 448;
    info.maxBitrate = 452;
    return info;
}

// A chain of two million empty ID3v2 tags (only the first ones listed) before an FFmpeg stream,
// whose Info frame says stereo and whose audio frames say joint stereo.
mpeg::StreamInfo tagChainStream() {
    mpeg::StreamInfo info;
    // Two million tags of ten bytes each end at 20000000, where the first frame starts.
    info.firstFrameOffset = 20000000;
    info.firstFrame = frameShape(MpegVersion::Mpeg1, 3, 44100, mpeg::ChannelMode::Stereo);
    // Differs from the first frame's Stereo. Joint-Stereo is expected in both outputs, so they
    // must take the mode from here and not from firstFrame.
    info.mode = mpeg::ChannelMode::JointStereo;
    // The 21 frames all stand in the second slot and match info.frames; neither output prints
    // these counts.
    info.modeFrames = {0, 21, 0, 0};
    info.frames = 21;
    // The other three durations stay empty, which the text shows as "none" and the JSON as null.
    info.durations.frames = 21.0 * 1152 / 44100; // 0.548571...
    info.samples = 21 * 1152;
    info.averageBitrate = 96;
    info.minBitrate = 96;
    info.maxBitrate = 96;
    // Two of the 2000000 ID3v2 tags are listed, so the text adds a last row for 2000000 - 2 =
    // 1999998 more. The ID3v1 tag must not enter that subtraction. It starts 6583 bytes after the
    // first frame, which is 21 frames of 313.47 bytes on average.
    info.tags = {{"ID3v2.3", 0, 10}, {"ID3v2.3", 10, 10}, {"ID3v1", 20006583, 128}};
    info.id3v2Count = 2000000;
    return info;
}

// One stream description with the two outputs it must give, both written out by hand and not
// computed from info.
struct StreamCase {
    // Goes into the name of the test, so it has to be unique and made of letters and digits.
    const char* label;
    mpeg::StreamInfo info;
    // The whole report, from its leading blank line to the last line break.
    std::string text;
    // Only the value of the "stream" key, not the object of the file around it.
    Json json;
};

// Values start in column 22, the width of "Truncated Last Frame: ", and further rows of a field
// are indented as far. Text and JSON differ on missing data: in NoFrame the text drops the rows
// from MPEG Version to Mode and those of durations and bitrates, while the JSON keeps every key
// with null or 0. Seconds are rounded to three decimals in both. Json::array is spelled out
// because plain braces cannot express an empty array.
const StreamCase StreamCases[] = {
    {"Full",
     fullStream(),
     "\n"
     "Stream\n"
     "First Frame:          4106\n"
     "Skipped:              17 bytes (2 false syncs rejected, the first at 4090)\n"
     "MPEG Version:         MPEG 1\n"
     "MPEG Layer:           Layer 3\n"
     "Sampling Rate:        44100 Hz\n"
     "Mode:                 Joint-Stereo\n"
     "Frames:               1252\n"
     "Duration:             32.705 s\n"
     "Durations:            frames 32.705 s, info tag 32.705 s, gapless 32.667 s, size estimate 1310.689 s\n"
     "Bitrate Mode:         CBR\n"
     "Bitrate:              128 kBit/s\n"
     "Min Bitrate:          128 kBit/s\n"
     "Max Bitrate:          128 kBit/s\n"
     "Sync Losses:          1\n"
     "                      at 123456, 517 bytes skipped\n"
     "Truncated Last Frame: Yes\n"
     "Tags:                 ID3v2.3 at 0, 4089 bytes\n"
     "                      ID3v1 at 20975000, 128 bytes\n"
     "Info Frame:           Info: 1252 frames, 20970894 bytes, TOC, quality 57\n"
     "Encoder:              LAME3.100, CBR, lowpass 17000 Hz, delay 576, padding 1124, tag CRC ok\n"
     "CRC:                  3 checked, 1 failed\n",
     {{"firstFrameOffset", 4106},
      {"skippedBeforeFirstFrame", 17},
      {"rejectedSyncs", {{"count", 2}, {"firstOffset", 4090}}},
      {"version", "MPEG 1"},
      {"layer", "Layer 3"},
      {"samplingRate", 44100},
      {"mode", "Joint-Stereo"},
      {"frames", 1252},
      {"durationSeconds", 32.705},
      {"samples", 1442304},
      {"durations",
       {{"frames", 32.705}, {"infoTag", 32.705}, {"gapless", 32.667}, {"sizeEstimate", 1310.689}}},
      {"bitrateMode", "CBR"},
      {"averageBitrate", 128},
      {"minBitrate", 128},
      {"maxBitrate", 128},
      {"syncLosses", Json::array({{{"offset", 123456}, {"skipped", 517}, {"cut", false}}})},
      {"syncLossCount", 1},
      {"truncatedLastFrame", true},
      {"tags", Json::array({{{"type", "ID3v2.3"}, {"offset", 0}, {"size", 4089}},
                            {{"type", "ID3v1"}, {"offset", 20975000}, {"size", 128}}})},
      {"id3v2Count", 1},
      {"info", {{"type", "Info"}, {"frames", 1252}, {"bytes", 20970894}, {"toc", true}, {"quality", 57}}},
      {"encoder",
       {{"name", "LAME3.100"},
        {"vbrMethod", "CBR"},
        {"lowpassHz", 17000},
        {"encoderDelay", 576},
        {"encoderPadding", 1124},
        {"tagCrcOk", true},
        {"musicLength", 0},
        {"musicCrc", 0}}},
      {"crc", {{"checked", 3}, {"failed", 1}}},
      {"audioDigest", nullptr},
      {"bandwidth", nullptr}}},
    {"NoFrame",
     mpeg::StreamInfo{},
     "\n"
     "Stream\n"
     "First Frame:          none\n"
     "Frames:               0\n"
     "Sync Losses:          0\n"
     "Truncated Last Frame: No\n"
     "Tags:                 none\n"
     "Info Frame:           none\n"
     "Encoder:              none\n"
     "CRC:                  0 checked, 0 failed\n",
     {{"firstFrameOffset", nullptr},
      {"skippedBeforeFirstFrame", 0},
      {"rejectedSyncs", {{"count", 0}, {"firstOffset", nullptr}}},
      {"version", nullptr},
      {"layer", nullptr},
      {"samplingRate", nullptr},
      {"mode", nullptr},
      {"frames", 0},
      {"durationSeconds", 0.0},
      {"samples", 0},
      {"durations", {{"frames", 0.0}, {"infoTag", nullptr}, {"gapless", nullptr}, {"sizeEstimate", nullptr}}},
      {"bitrateMode", nullptr},
      {"averageBitrate", 0},
      {"minBitrate", 0},
      {"maxBitrate", 0},
      {"syncLosses", Json::array()},
      {"syncLossCount", 0},
      {"truncatedLastFrame", false},
      {"tags", Json::array()},
      {"id3v2Count", 0},
      {"info", nullptr},
      {"encoder", nullptr},
      {"crc", {{"checked", 0}, {"failed", 0}}},
      {"audioDigest", nullptr},
      {"bandwidth", nullptr}}},
    {"SeveralSyncLossesAndTags",
     brokenStream(),
     "\n"
     "Stream\n"
     "First Frame:          1034\n"
     "Skipped:              3 bytes (1 false sync rejected, the first at 1031)\n"
     "MPEG Version:         MPEG 2.5\n"
     "MPEG Layer:           Layer 3\n"
     "Sampling Rate:        8000 Hz\n"
     "Mode:                 Mono\n"
     "Frames:               300\n"
     "Duration:             21.600 s\n"
     "Durations:            frames 21.600 s, info tag 21.600 s, gapless 21.462 s, size estimate 69.294 s\n"
     "Bitrate Mode:         VBR\n"
     "Bitrate:              24 kBit/s\n"
     "Min Bitrate:          8 kBit/s\n"
     "Max Bitrate:          64 kBit/s\n"
     "Sync Losses:          3\n"
     "                      at 5000, 3 bytes skipped\n"
     "                      at 9000, 1200 bytes skipped\n"
     "                      at 15000, 42 bytes skipped\n"
     "Truncated Last Frame: No\n"
     "Tags:                 ID3v2.4 at 0, 1034 bytes\n"
     "                      APEv2 at 70000, 200 bytes\n"
     "                      ID3v1.1 at 70200, 128 bytes\n"
     "Info Frame:           Xing: 300 frames\n"
     "Encoder:              LAME3.99r, VBR mtrh, delay 1105, padding 0, tag CRC bad\n"
     "CRC:                  0 checked, 0 failed\n",
     {{"firstFrameOffset", 1034},
      {"skippedBeforeFirstFrame", 3},
      {"rejectedSyncs", {{"count", 1}, {"firstOffset", 1031}}},
      {"version", "MPEG 2.5"},
      {"layer", "Layer 3"},
      {"samplingRate", 8000},
      {"mode", "Mono"},
      {"frames", 300},
      {"durationSeconds", 21.6},
      {"samples", 172800},
      {"durations", {{"frames", 21.6}, {"infoTag", 21.6}, {"gapless", 21.462}, {"sizeEstimate", 69.294}}},
      {"bitrateMode", "VBR"},
      {"averageBitrate", 24},
      {"minBitrate", 8},
      {"maxBitrate", 64},
      {"syncLosses", Json::array({{{"offset", 5000}, {"skipped", 3}, {"cut", false}},
                                  {{"offset", 9000}, {"skipped", 1200}, {"cut", false}},
                                  {{"offset", 15000}, {"skipped", 42}, {"cut", false}}})},
      {"syncLossCount", 3},
      {"truncatedLastFrame", false},
      {"tags", Json::array({{{"type", "ID3v2.4"}, {"offset", 0}, {"size", 1034}},
                            {{"type", "APEv2"}, {"offset", 70000}, {"size", 200}},
                            {{"type", "ID3v1.1"}, {"offset", 70200}, {"size", 128}}})},
      {"id3v2Count", 1},
      {"info", {{"type", "Xing"}, {"frames", 300}, {"bytes", nullptr}, {"toc", false}, {"quality", nullptr}}},
      {"encoder",
       {{"name", "LAME3.99r"},
        {"vbrMethod", "VBR mtrh"},
        {"lowpassHz", nullptr},
        {"encoderDelay", 1105},
        {"encoderPadding", 0},
        {"tagCrcOk", false},
        {"musicLength", 0},
        {"musicCrc", 0}}},
      {"crc", {{"checked", 0}, {"failed", 0}}},
      {"audioDigest", nullptr},
      {"bandwidth", nullptr}}},
    {"FreeFormat",
     freeFormatStream(),
     "\n"
     "Stream\n"
     "First Frame:          0\n"
     "MPEG Version:         MPEG 2\n"
     "MPEG Layer:           Layer 1\n"
     "Sampling Rate:        22050 Hz\n"
     "Mode:                 Stereo\n"
     "Frames:               100\n"
     "Duration:             1.741 s\n"
     "Durations:            frames 1.741 s, info tag none, gapless none, size estimate 1.742 s\n"
     "Bitrate Mode:         free format\n"
     "Bitrate:              450 kBit/s\n"
     "Min Bitrate:          448 kBit/s\n"
     "Max Bitrate:          452 kBit/s\n"
     "Sync Losses:          0\n"
     "Truncated Last Frame: No\n"
     "Tags:                 none\n"
     "Info Frame:           none\n"
     "Encoder:              none\n"
     "CRC:                  0 checked, 0 failed\n",
     {{"firstFrameOffset", 0},
      {"skippedBeforeFirstFrame", 0},
      {"rejectedSyncs", {{"count", 0}, {"firstOffset", nullptr}}},
      {"version", "MPEG 2"},
      {"layer", "Layer 1"},
      {"samplingRate", 22050},
      {"mode", "Stereo"},
      {"frames", 100},
      {"durationSeconds", 1.741},
      {"samples", 38400},
      {"durations", {{"frames", 1.741}, {"infoTag", nullptr}, {"gapless", nullptr}, {"sizeEstimate", 1.742}}},
      {"bitrateMode", "free format"},
      {"averageBitrate", 450},
      {"minBitrate", 448},
      {"maxBitrate", 452},
      {"syncLosses", Json::array()},
      {"syncLossCount", 0},
      {"truncatedLastFrame", false},
      {"tags", Json::array()},
      {"id3v2Count", 0},
      {"info", nullptr},
      {"encoder", nullptr},
      {"crc", {{"checked", 0}, {"failed", 0}}},
      {"audioDigest", nullptr},
      {"bandwidth", nullptr}}},
    {"TagChainAndAudioMode",
     tagChainStream(),
     "\n"
     "Stream\n"
     "First Frame:          20000000\n"
     "MPEG Version:         MPEG 1\n"
     "MPEG Layer:           Layer 3\n"
     "Sampling Rate:        44100 Hz\n"
     "Mode:                 Joint-Stereo\n"
     "Frames:               21\n"
     "Duration:             0.549 s\n"
     "Durations:            frames 0.549 s, info tag none, gapless none, size estimate none\n"
     "Bitrate Mode:         CBR\n"
     "Bitrate:              96 kBit/s\n"
     "Min Bitrate:          96 kBit/s\n"
     "Max Bitrate:          96 kBit/s\n"
     "Sync Losses:          0\n"
     "Truncated Last Frame: No\n"
     "Tags:                 ID3v2.3 at 0, 10 bytes\n"
     "                      ID3v2.3 at 10, 10 bytes\n"
     "                      ID3v1 at 20006583, 128 bytes\n"
     "                      1999998 more ID3v2 tags, 2000000 in all\n"
     "Info Frame:           none\n"
     "Encoder:              none\n"
     "CRC:                  0 checked, 0 failed\n",
     {{"firstFrameOffset", 20000000},
      {"skippedBeforeFirstFrame", 0},
      {"rejectedSyncs", {{"count", 0}, {"firstOffset", nullptr}}},
      {"version", "MPEG 1"},
      {"layer", "Layer 3"},
      {"samplingRate", 44100},
      {"mode", "Joint-Stereo"},
      {"frames", 21},
      {"durationSeconds", 0.549},
      {"samples", 24192},
      {"durations",
       {{"frames", 0.549}, {"infoTag", nullptr}, {"gapless", nullptr}, {"sizeEstimate", nullptr}}},
      {"bitrateMode", "CBR"},
      {"averageBitrate", 96},
      {"minBitrate", 96},
      {"maxBitrate", 96},
      {"syncLosses", Json::array()},
      {"syncLossCount", 0},
      {"truncatedLastFrame", false},
      {"tags", Json::array({{{"type", "ID3v2.3"}, {"offset", 0}, {"size", 10}},
                            {{"type", "ID3v2.3"}, {"offset", 10}, {"size", 10}},
                            {{"type", "ID3v1"}, {"offset", 20006583}, {"size", 128}}})},
      {"id3v2Count", 2000000},
      {"info", nullptr},
      {"encoder", nullptr},
      {"crc", {{"checked", 0}, {"failed", 0}}},
      {"audioDigest", nullptr},
      {"bandwidth", nullptr}}},
};

// Needs no state of its own: everything a test uses comes from its parameter.
class StreamReportTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamReportTest, TextHasEveryFieldAlignedUnderTheHeading) {
    // Compares the text as one string, so a row that is missing, moved or padded differently
    // fails, as does a changed line break.
    EXPECT_EQ(mpeg::streamReport(GetParam().info), GetParam().text);
}

// ordered_json compares keys in order: this checks names, order, types and nulls at once.
TEST_P(StreamReportTest, JsonStreamObjectHasExactlyTheKeysInOrder) {
    // The console writes into strings, so the test can read back what would have been printed.
    std::ostringstream out, err;
    cli::Console console(out, err);
    cli::JsonReport report(console);
    report.beginFile("a.mp3");
    // The same header serves every case, even those of another MPEG version, since the comparison
    // below looks at the "stream" object alone.
    report.header(mpeg::decodeFrameHeader({0xFF, 0xFB, 0x90, 0x64}));
    report.details(GetParam().info);
    report.endFile();
    // Has to come before out is read: the output is one array over all files, and it must be
    // closed to parse.
    report.finish();

    // An expectation and not an assertion, so that the exact comparison still runs and shows the
    // difference when the schema is violated.
    EXPECT_TRUE(matchesSchema(out.str(), JsonLayout::Document));
    const Json json = Json::parse(out.str());
    // Must stop the test on failure, because indexing an empty array on the next line would be
    // undefined.
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["stream"], GetParam().json);
}

// Runs both tests on every entry, so five cases make ten tests, and a new entry in the table needs
// no change here.
INSTANTIATE_TEST_SUITE_P(Stream, StreamReportTest, ::testing::ValuesIn(StreamCases), ByLabel());

} // namespace
