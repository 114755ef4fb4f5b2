// The JSON report driven directly, for what a run on real files cannot easily bring about.
#include "cli/JsonReport.h"

#include "cli/Console.h"
#include "tests/cli/CliTest.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// The calls are those of a scan that breaks off: two columns arrive, then failure comes in place
// of the next one. The scan object must still be closed, or the parse below would throw.
TEST(JsonReport, ScanThatFailsPartWayKeepsItsColumnsNextToTheError) {
    std::ostringstream out, err;
    cli::Console console(out, err);
    cli::JsonReport report(console);

    report.beginFile("a.mp3");
    report.header(mpeg::decodeFrameHeader({0xFF, 0xFB, 0x90, 0x64}));
    report.scale(3);
    report.column(0, 417);
    report.column(1, 2);
    report.failure(mpeg::IoError(mpeg::IoError::AccessDenied));
    report.endFile();
    report.finish();

    const Json json = Json::parse(out.str());
    // Asserted rather than expected, because the checks below index element 0.
    ASSERT_EQ(json.size(), 1u);
    // The member order is part of the check: Json is an ordered_json, so keysOf gives the names as
    // they were written, with "error" after "scan".
    EXPECT_EQ(keysOf(json[0]),
              (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "scan", "error"}));
    // The outer braces become an object because each entry is a pair that begins with a string;
    // {417, 2} has no such pairs and becomes an array.
    EXPECT_EQ(json[0]["scan"], Json({{"blocksPerColumn", 3}, {"columns", {417, 2}}}));
    EXPECT_EQ(json[0]["error"], Json({{"code", 5}, {"message", "Dateizugriff verweigert."}}));
}

TEST(JsonReport, EveryFileIsAnObjectOnALineOfItsOwn) {
    std::ostringstream out, err;
    cli::Console console(out, err);
    cli::JsonReport report(console);

    for (const char* name : {"a.mp3", "b.mp3"}) {
        report.beginFile(name);
        report.failure(mpeg::IoError(mpeg::IoError::FileNotFound));
        report.endFile();
    }
    report.finish();

    // The raw text is compared, because a parse would accept any placing of the line breaks. The
    // comma ends the line of the first object, the last object has none, and the closing bracket
    // gets its own line.
    EXPECT_EQ(out.str(), "[\n"
                         R"({"file":"a.mp3","error":{"code":2,"message":"Datei nicht gefunden."}},)"
                         "\n"
                         R"({"file":"b.mp3","error":{"code":2,"message":"Datei nicht gefunden."}})"
                         "\n]\n");
}

// The longest frame object there can be: every number at its most digits with a sign, the
// longest texts. Each layout writes it whole, and it reads back as it went in.
TEST(JsonReport, FrameWithTheWidestValuesIsWrittenWhole) {
    // The minimum is the widest value: -9223372036854775808 takes 20 characters with its sign, the
    // maximum only 19.
    constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
    constexpr int Min = std::numeric_limits<int>::min();
    mpeg::FrameRecord record;
    record.number = Min64;
    record.offset = Min64;
    record.length = record.bitrate = Min;
    record.mode = mpeg::ChannelMode::DualChannel;
    record.padding = record.info = record.layer3 = true;
    record.crc = mpeg::CrcState::Failed;
    record.mainDataBegin = record.mainDataBytes = record.reservoir = record.unusedBytes = Min;
    record.damaged = mpeg::DamageState::Intact;       // "false", the longest of its values
    record.codedHz = std::numeric_limits<int>::max(); // the longest a cell of it can be
    // layer3 has no member here although the record sets it, and codedHz appears as
    // "codedBandwidth".
    const Json members = {{"frame", Min64},         {"offset", Min64},
                          {"length", Min},          {"bitrate", Min},
                          {"mode", "Dual-Channel"}, {"padding", true},
                          {"crc", "failed"},        {"info", true},
                          {"mainDataBegin", Min},   {"mainDataBytes", Min},
                          {"reservoir", Min},       {"unusedBytes", Min},
                          {"damaged", false},       {"codedBandwidth", std::numeric_limits<int>::max()}};

    for (const auto layout : {cli::JsonReport::Layout::Array, cli::JsonReport::Layout::Lines}) {
        std::ostringstream out, err;
        cli::Console console(out, err);
        cli::JsonReport report(console, layout);
        report.beginFile("a.mp3");
        report.header(mpeg::decodeFrameHeader({0xFF, 0xFB, 0x90, 0x64}));
        report.beginFrames();
        report.frame(record);
        report.endFile();
        report.finish();

        if (layout == cli::JsonReport::Layout::Array) {
            // In the array layout the frames are gathered in "frameList" inside the object of
            // their file.
            EXPECT_EQ(Json::parse(out.str())[0]["frameList"], Json::array({members}));
        } else {
            // In the lines layout the frame is an object of its own that repeats the file name.
            // Only the text up to the first line break is parsed, since a parse of several objects
            // in a row would fail.
            const std::string text = out.str();
            Json line = {{"file", "a.mp3"}};
            // update appends the members behind "file", and ordered objects are equal only in the
            // same order, so the file name must come first.
            line.update(members);
            EXPECT_EQ(Json::parse(text.substr(0, text.find('\n'))), line);
        }
    }
}

} // namespace
