// The filter of --problems-only driven directly, for a failure after an ok verdict, which a run
// on real files hardly brings about (a read error part way through a scan).
#include "cli/ProblemFilter.h"

#include "cli/Console.h"
#include "cli/JsonReport.h"
#include "tests/cli/CliTest.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sstream>

namespace {

const mpeg::StreamCheck Ok{mpeg::Verdict::Ok, {}};

// An ok file with a scan of two columns, then one whose scan fails after its first column.
std::string filtered() {
    std::ostringstream out, err;
    cli::Console console(out, err);
    cli::JsonReport json(console, cli::JsonReport::Layout::Lines);
    cli::ProblemFilter report(json);
    for (const bool fails : {false, true}) {
        report.beginFile(fails ? "b.mp3" : "a.mp3");
        report.header(mpeg::decodeFrameHeader({0xFF, 0xFB, 0x90, 0x64}));
        report.check(Ok);
        report.scale(3);
        report.column(0, 417);
        if (fails)
            report.failure(mpeg::IoError::fromErrno(EIO));
        else
            report.column(1, 2);
        report.endFile();
    }
    report.finish();
    return out.str();
}

TEST(ProblemFilter, AnOkFileThatFailsLaterIsReportedWithItsCheckAndError) {
    const std::string out = filtered();

    EXPECT_TRUE(matchesSchema(out, JsonLayout::Lines)) << out;
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "a.mp3 is left out";
    const Json json = Json::parse(out);
    EXPECT_EQ(json["file"], "b.mp3");
    // The columns went by while the file looked ok: only what tells why it is reported comes back.
    EXPECT_EQ(keysOf(json),
              (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "check", "error"}));
    EXPECT_EQ(json["check"], Json({{"verdict", "ok"}, {"findings", Json::array()}}));
    EXPECT_EQ(json["error"], Json({{"code", 5}, {"message", "E/A-Fehler 5."}}));
}

} // namespace
