// The check as text (the line per file of --check, and the section that --check --details and the
// window show) and as the "check" object of the JSON output, on checks made by hand; the schema
// against the check's own table of codes.
#include "analysis/check/StreamCheck.h"
#include "analysis/repair/RepairCode.h"
#include "analysis/report/ReportText.h"
#include "cli/Console.h"
#include "cli/JsonReport.h"
#include "tests/cli/CliTest.h"
#include "tests/cli/SchemaCheck.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// A message as the test writes it, the same in both languages.
constexpr mpeg::Wording AsWritten{"{message}", "{message}"};

// The severity is not a parameter: severityOf() looks it up from the code, so a case below cannot
// pair a code with a severity other than the check's own. An offset of std::nullopt stands for a
// finding that has no place in the file, which is not the same as offset 0.
mpeg::Finding finding(std::string_view code, std::optional<std::int64_t> offset, std::int64_t count,
                      std::string message) {
    // The given message fills the only placeholder of AsWritten, so the expected text can repeat
    // it word for word.
    return {code, mpeg::severityOf(code), offset, count,
            mpeg::Sentence(AsWritten).text("message", std::move(message))};
}

// One check with the three outputs expected of it, so that line, report and JSON are tested on the
// same findings.
struct CheckCase {
    const char* label;
    mpeg::StreamCheck check;
    std::string line;
    // Values start at column 22, so each finding after the first is indented by 22 spaces. The
    // severity is padded to 9 characters, which aligns the codes.
    std::string report;
    // Unlike the text, the JSON leaves nothing out: a missing offset is null and a count of 1 is
    // written.
    Json json;
};

// The verdicts are set by hand, so these cases test how a check is shown, not how it is judged.
// Errors mixes the forms: sync-loss with offset 2089 and count 2 becomes "sync-loss at 2089 (2)",
// and multiple-id3v2 still shows "at 0", since 0 is a real offset. Its line also names the info
// findings, which the line of an ok file omits.
const CheckCase CheckCases[] = {
    {"OkWithoutFindings",
     {mpeg::Verdict::Ok, {}},
     "a.mp3: ok\n",
     "Check\n"
     "Verdict:              ok\n"
     "Findings:             none\n",
     {{"verdict", "ok"}, {"findings", Json::array()}}},
    // Notes of severity info leave the verdict ok, and the line says no more than that.
    {"OkWithANote",
     {mpeg::Verdict::Ok, {finding("no-gapless-info", std::nullopt, 1, "no encoder delay and padding")}},
     "a.mp3: ok\n",
     "Check\n"
     "Verdict:              ok\n"
     "Findings:             info     no-gapless-info: no encoder delay and padding\n",
     {{"verdict", "ok"},
      {"findings", Json::array({{{"code", "no-gapless-info"},
                                 {"severity", "info"},
                                 {"offset", nullptr},
                                 {"count", 1},
                                 {"message", "no encoder delay and padding"}}})}}},
    // The count only above 1; a finding without an offset shows its code alone.
    {"Errors",
     {mpeg::Verdict::Errors,
      {finding("sync-loss", 2089, 2, "100 bytes skipped at 2089; 2 sync losses in all"),
       finding("trailing-junk", 20975000, 1, "517 bytes after the last frame"),
       finding("mode-changes", std::nullopt, 1, "Stereo in 3 frames, Joint-Stereo in 9 frames"),
       finding("multiple-id3v2", 0, 3, "3 ID3v2 tags")}},
     "a.mp3: errors: sync-loss at 2089 (2), trailing-junk at 20975000, mode-changes, multiple-id3v2 at 0 "
     "(3)\n",
     "Check\n"
     "Verdict:              errors\n"
     "Findings:             error    sync-loss at 2089 (2): 100 bytes skipped at 2089; 2 sync losses in all\n"
     "                      warning  trailing-junk at 20975000: 517 bytes after the last frame\n"
     "                      info     mode-changes: Stereo in 3 frames, Joint-Stereo in 9 frames\n"
     "                      info     multiple-id3v2 at 0 (3): 3 ID3v2 tags\n",
     {{"verdict", "errors"},
      {"findings", Json::array({{{"code", "sync-loss"},
                                 {"severity", "error"},
                                 {"offset", 2089},
                                 {"count", 2},
                                 {"message", "100 bytes skipped at 2089; 2 sync losses in all"}},
                                {{"code", "trailing-junk"},
                                 {"severity", "warning"},
                                 {"offset", 20975000},
                                 {"count", 1},
                                 {"message", "517 bytes after the last frame"}},
                                {{"code", "mode-changes"},
                                 {"severity", "info"},
                                 {"offset", nullptr},
                                 {"count", 1},
                                 {"message", "Stereo in 3 frames, Joint-Stereo in 9 frames"}},
                                {{"code", "multiple-id3v2"},
                                 {"severity", "info"},
                                 {"offset", 0},
                                 {"count", 3},
                                 {"message", "3 ID3v2 tags"}}})}}},
    {"Warnings",
     {mpeg::Verdict::Warnings,
      {finding("vbr-without-info-frame", 0, 1,
               "a VBR stream (8 to 64 kbit/s) without a Xing or VBRI frame")}},
     "a.mp3: warnings: vbr-without-info-frame at 0\n",
     "Check\n"
     "Verdict:              warnings\n"
     "Findings:             warning  vbr-without-info-frame at 0: a VBR stream (8 to 64 kbit/s) without a "
     "Xing or VBRI frame\n",
     {{"verdict", "warnings"},
      {"findings",
       Json::array({{{"code", "vbr-without-info-frame"},
                     {"severity", "warning"},
                     {"offset", 0},
                     {"count", 1},
                     {"message", "a VBR stream (8 to 64 kbit/s) without a Xing or VBRI frame"}}})}}},
};

// The fixture holds no state; each TEST_P below runs once for every entry of CheckCases.
class CheckReportTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckReportTest, LineNamesTheVerdictAndEachFindingInShort) {
    EXPECT_EQ(mpeg::checkLine("a.mp3", GetParam().check), GetParam().line);
}

TEST_P(CheckReportTest, ReportListsEachFindingWithSeverityAndMessage) {
    EXPECT_EQ(mpeg::checkReport(GetParam().check), GetParam().report);
}

// ordered_json compares keys in order: names, order, types and nulls at once.
TEST_P(CheckReportTest, JsonCheckObjectFollowsTheHeaderAndFitsTheSchema) {
    std::ostringstream out, err;
    cli::Console console(out, err);
    cli::JsonReport report(console);
    // The calls follow the order of the keys expected below: the file's name, then the header with
    // bitrateIndex and syncOk, then the check. The output is read only after finish(), as one
    // whole document.
    report.beginFile("a.mp3");
    report.header(mpeg::decodeFrameHeader({0xFF, 0xFB, 0x90, 0x64}));
    report.check(GetParam().check);
    report.endFile();
    report.finish();

    EXPECT_TRUE(matchesSchema(out.str(), JsonLayout::Document));
    const Json json = Json::parse(out.str());
    // This must stop the test on failure, because json[0] below is not valid on an empty array.
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(keysOf(json[0]),
              (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "check"}));
    EXPECT_EQ(json[0]["check"], GetParam().json);
}

// ByLabel() supplies the name of each instance; GoogleTest wants these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Check, CheckReportTest, ::testing::ValuesIn(CheckCases), ByLabel());

// The messages count in English: "2 sync losses", "1 Layer III frame reaches".
TEST(CheckMessages, CountsAgreeWithTheirNouns) {
    mpeg::StreamInfo info;
    info.firstFrameOffset = 0;
    // The bit reservoir belongs to Layer III, and the underflow message names that layer.
    info.firstFrame.layer = 3;
    info.encoder = mpeg::EncoderTag{"LAME3.100", "CBR", 17000, 576, 1124, true};
    info.frames = 20;
    info.audioEnd = 8677;
    info.syncLosses = {{2089, 100}, {5533, 218}};
    info.syncLossCount = 2;
    // These two fields repeat what syncLosses says: 2 in all, the first at 2089 with 100 bytes
    // skipped. Change them together, or the stream contradicts itself.
    info.chainBreaks = {2, 2089};
    info.firstBreakSkipped = 100;
    // A single add() gives the count of 1 that calls for the singular "frame reaches"; the two
    // sync losses cover the plural.
    info.reservoirUnderflows.add(4000);

    const mpeg::StreamCheck check = mpeg::checkStream(info);

    // find() is dereferenced next, so a missing finding has to end the test here.
    ASSERT_NE(check.find("sync-loss"), nullptr);
    EXPECT_EQ(check.find("sync-loss")->message(), "100 bytes skipped at 2089; 2 sync losses in all");
    ASSERT_NE(check.find("reservoir-underflow"), nullptr);
    EXPECT_EQ(check.find("reservoir-underflow")->message(),
              "1 Layer III frame reaches back into the bit reservoir further than the frames before hold (a "
              "cut or a splice); the first at 4000");
}

// Reads the schema anew on each call. If the file cannot be opened, the parser meets empty input
// and throws, so the test fails instead of passing on nothing.
Json schema() {
    std::ifstream file(MPEGHEADER_SCHEMA);
    return Json::parse(file);
}

// Scripts validate against the schema: a code the check gives must be in it, under the severity
// the check gives it.
TEST(CheckSchema, NamesEveryCodeOfTheCheckWithItsSeverity) {
    // Held as a copy: schema() returns a temporary, and a reference into it would dangle after
    // this statement.
    const Json finding = schema()["$defs"]["finding"];

    std::vector<std::string> codes;
    for (const std::string_view code : mpeg::findingCodes())
        codes.emplace_back(code);
    // Whole vectors are compared, so the order counts too: a new code goes into the schema at the
    // same position as in findingCodes().
    EXPECT_EQ(finding["properties"]["code"]["enum"].get<std::vector<std::string>>(), codes);
    // The loop sees only codes that some rule names. Counting them shows a code that is in the
    // enum but has no rule: the total then falls one short of codes.size().
    std::size_t pinned = 0;
    for (const Json& rule : finding["allOf"]) {
        const std::string severity = rule["then"]["properties"]["severity"]["const"];
        // One rule ties a group of codes to a single severity: if the code is in this list, then
        // the severity must be that constant.
        for (const Json& code : rule["if"]["properties"]["code"]["enum"]) {
            EXPECT_EQ(severity, mpeg::severityText(mpeg::severityOf(code.get<std::string>()))) << code;
            ++pinned;
        }
    }
    EXPECT_EQ(pinned, codes.size());
}

// Scripts validate a repair's actions against the schema: every code the repair can give is in
// it, and no other.
TEST(RepairSchema, NamesEveryActionCodeOfTheRepair) {
    const Json code = schema()["$defs"]["repair"]["properties"]["actions"]["items"]["properties"]["code"];

    std::vector<std::string> codes;
    // Compared in the order of the table's rows, so the schema's enum must keep that order as
    // well.
    for (const mpeg::RepairCodeRow& row : mpeg::repairCodeTable())
        codes.emplace_back(row.name);
    EXPECT_EQ(code["enum"].get<std::vector<std::string>>(), codes);
}

// The verdict follows from the severities; output that says otherwise does not fit.
TEST(CheckSchema, RejectsAVerdictThatDoesNotFollowFromTheFindings) {
    // Builds a full document in which only verdict, severity and code vary. The arguments go in
    // unescaped, so they must not contain quotes or backslashes.
    const auto fileWith = [](std::string_view verdict, std::string_view severity, std::string_view code) {
        return std::string(
                   R"([{"file":"a.mp3","header":{"sync":"Sync ok","version":"MPEG 1","layer":"Layer 3",)"
                   R"("protection":"No","bitrate":"128 kBit/s","samplingRate":"44100 Hz","padding":"No",)"
                   R"("private":"No","mode":"Joint-Stereo","jointBands":"12","copyright":"No",)"
                   R"("original":"Yes","emphasis":"None"},"bitrateIndex":9,"syncOk":true,)"
                   R"("check":{"verdict":")") +
               std::string(verdict) + R"(","findings":[{"code":")" + std::string(code) + R"(","severity":")" +
               std::string(severity) + R"(","offset":0,"count":1,"message":"m"}]}}])";
    };

    // The three matching pairs come first: they show that the fixed part fits the schema, so the
    // rejections below can be put down to the varied values.
    EXPECT_TRUE(matchesSchema(fileWith("errors", "error", "sync-loss"), JsonLayout::Document));
    EXPECT_TRUE(matchesSchema(fileWith("warnings", "warning", "leading-junk"), JsonLayout::Document));
    EXPECT_TRUE(matchesSchema(fileWith("ok", "info", "free-format"), JsonLayout::Document));
    // Verdict too mild for an error; the next two are too severe for what was found.
    EXPECT_FALSE(matchesSchema(fileWith("ok", "error", "sync-loss"), JsonLayout::Document));
    EXPECT_FALSE(matchesSchema(fileWith("errors", "warning", "leading-junk"), JsonLayout::Document));
    EXPECT_FALSE(matchesSchema(fileWith("warnings", "info", "free-format"), JsonLayout::Document));
    // Here the severity is wrong for the code as well: sync-loss is an error, not a warning.
    EXPECT_FALSE(matchesSchema(fileWith("errors", "warning", "sync-loss"), JsonLayout::Document));
    // Verdict and severity agree, so only the unknown code is left to be rejected.
    EXPECT_FALSE(matchesSchema(fileWith("ok", "info", "no-such-code"), JsonLayout::Document));
}

} // namespace
