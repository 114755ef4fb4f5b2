// The JSON report driven directly, for what a run on real files cannot easily bring about.
#include "cli/JsonReport.h"

#include "cli/Console.h"
#include "tests/cli/CliTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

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
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(keysOf(json[0]),
              (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "scan", "error"}));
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

    EXPECT_EQ(out.str(), "[\n"
                         R"({"file":"a.mp3","error":{"code":2,"message":"Datei nicht gefunden."}},)"
                         "\n"
                         R"({"file":"b.mp3","error":{"code":2,"message":"Datei nicht gefunden."}})"
                         "\n]\n");
}

} // namespace
