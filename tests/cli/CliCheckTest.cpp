// --check end to end: one line per file, the check object in JSON, the files that are not ok
// alone, the summary on standard error, the exit status, and flat memory over endless lists.
#include "tests/cli/CliTest.h"
#include "tests/cli/RunningProgram.h"
#include "tests/support/AddressSanitizer.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

namespace {

namespace fs = std::filesystem;

const std::string Data = MPEGHEADER_TEST_DATA;
// lame -b 128 with its Info frame and LAME tag: nothing to find.
const std::string Clean = Data + "/stream/lame_cbr128.mp3";
// 100 bytes spliced in at 2089, a frame cut short at 5115 that loses the next one (mediainfo:
// "Synchronisation lost" at 0x829 and 0x159D); lame -t wrote no LAME tag.
const std::string SyncLosses = Data + "/stream/sync_losses.mp3";
// 64 bytes with a false sync at 53 between the ID3v2 tag and the first frame.
const std::string LeadingJunk = Data + "/stream/junk_after_id3v2.mp3";
const std::string Missing = "missing.mp3";

constexpr std::chrono::seconds Patience{60};

// The check section of SyncLosses, as --check --details and the window show it.
const std::string SyncLossesCheck =
    "Check\n"
    "Verdict:              errors\n"
    "Findings:             error    sync-loss at 2089 (2): 100 bytes skipped at 2089; 2 sync losses in all\n"
    "                      error    reservoir-underflow at 5751 (2): 2 Layer III frames reach back into the bit "
    "reservoir further than the frames before hold (a cut or a splice); the first at 5751\n"
    "                      info     no-gapless-info: no encoder delay and padding: gapless players cannot "
    "cut the encoder's silence\n";

const std::string CleanCheck = "Check\n"
                               "Verdict:              ok\n"
                               "Findings:             none\n";

struct LineCase {
    const char* label;
    std::string file;
    std::string verdict; // what follows "FILE: "
};

class CheckLineTest : public CliTest, public ::testing::WithParamInterface<LineCase> {};

// The expected findings come from how each fixture was made (tests/data/README.md): the offsets
// of the breaks from mediainfo's trace, the cut frame's 150 of 418 bytes at the end, the RIFF
// header of the PCM file.
TEST_P(CheckLineTest, OneLineWithTheVerdictAndTheCodesAtTheirFirstOffsets) {
    const ProgramResult result = run({"--check", GetParam().file});

    EXPECT_EQ(result.out, GetParam().file + ": " + GetParam().verdict + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CheckLineTest,
    ::testing::Values(LineCase{"CleanLameCbr", Clean, "ok"},
                      LineCase{"SyncLosses", SyncLosses, "errors: sync-loss at 2089 (2), reservoir-underflow at 5751 (2), no-gapless-info"},
                      LineCase{"TruncatedLastFrame", Data + "/stream/truncated_last_frame.mp3",
                               "errors: truncated-frame at 8359, no-gapless-info"},
                      // Its first four bytes are "RIFF", no header: it is checked all the same.
                      LineCase{"PcmWave", Data + "/check/wav_pcm_silence.mp3", "errors: not-mpeg-audio at 0"},
                      LineCase{"LeadingJunk", LeadingJunk, "warnings: leading-junk at 33, no-gapless-info"}),
    ByLabel());

TEST_F(CliTest, CheckAsJsonHasTheVerdictAndEveryFindingInFull) {
    ProgramResult result;
    const Json json = runJson({"--check", SyncLosses, Clean}, &result);

    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(keysOf(json[0]),
              (std::vector<std::string>{"file", "header", "bitrateIndex", "syncOk", "check"}));
    EXPECT_EQ(
        json[0]["check"],
        Json({{"verdict", "errors"},
              {"findings", Json::array({{{"code", "sync-loss"},
                                         {"severity", "error"},
                                         {"offset", 2089},
                                         {"count", 2},
                                         {"message", "100 bytes skipped at 2089; 2 sync losses in all"}},
                                        {{"code", "reservoir-underflow"},
                                         {"severity", "error"},
                                         {"offset", 5751},
                                         {"count", 2},
                                         {"message", "2 Layer III frames reach back into the bit reservoir further "
                                                     "than the frames before hold (a cut or a splice); the first at "
                                                     "5751"}},
                                        {{"code", "no-gapless-info"},
                                         {"severity", "info"},
                                         {"offset", nullptr},
                                         {"count", 1},
                                         {"message", "no encoder delay and padding: gapless players "
                                                     "cannot cut the encoder's silence"}}})}}));
    EXPECT_EQ(json[1]["check"], Json({{"verdict", "ok"}, {"findings", Json::array()}}));
    EXPECT_EQ(result.exitStatus, 3);
}

// Every file of the test data, checked and walked, as JSON lines: each fits the schema, the codes
// and severities of every finding included.
TEST_F(CliTest, CheckOfEveryTestFileFitsTheSchema) {
    ProgramResult result;
    const std::vector<Json> objects = runJsonLines({"-r", "--check", "--details", Data}, &result);

    ASSERT_FALSE(objects.empty());
    for (const Json& object : objects) {
        EXPECT_TRUE(object.contains("check")) << object["file"];
        EXPECT_TRUE(object.contains("stream")) << object["file"];
    }
    EXPECT_EQ(result.exitStatus, 3);
}

// The check line before each file's block, and the check section between the header lines and the
// stream report, or the scan: --check adds nothing else.
TEST_F(CliTest, CheckWithDetailsPutsTheLineFirstAndTheSectionBeforeTheStream) {
    const auto withCheckSection = [](std::string block, const std::string& before, const std::string& check) {
        block.insert(block.find(before), "\n" + check);
        return block;
    };

    const ProgramResult checked = run({"--check", "--details", SyncLosses, Clean});
    const ProgramResult scanned = run({"--check", "--scan", "--columns", "3", SyncLosses});

    EXPECT_EQ(checked.out,
              SyncLosses + ": errors: sync-loss at 2089 (2), reservoir-underflow at 5751 (2), no-gapless-info\n" +
                  withCheckSection(run({"--details", SyncLosses}).out, "\nStream\n", SyncLossesCheck) + "\n" +
                  Clean + ": ok\n" +
                  withCheckSection(run({"--details", Clean}).out, "\nStream\n", CleanCheck));
    EXPECT_EQ(scanned.out, SyncLosses + ": errors: sync-loss at 2089 (2), reservoir-underflow at 5751 (2), no-gapless-info\n" +
                               withCheckSection(run({"--scan", "--columns", "3", SyncLosses}).out,
                                                "Ein Teilstrich", SyncLossesCheck));
}

TEST_F(CliTest, CheckSummaryCountsEveryFileOnStandardError) {
    folder.write("short.mp3", std::vector<std::uint8_t>{0xFF, 0xFB});

    const ProgramResult result =
        run({"--check", Clean, SyncLosses, LeadingJunk, Missing, "short.mp3", Clean});

    // Files whose header cannot be read are not walked: no line, and they count as unreadable.
    EXPECT_EQ(result.out, Clean + ": ok\n" + SyncLosses +
                              ": errors: sync-loss at 2089 (2), reservoir-underflow at 5751 (2), no-gapless-info\n" + LeadingJunk +
                              ": warnings: leading-junk at 33, no-gapless-info\n" + Clean + ": ok\n");
    EXPECT_EQ(result.err,
              "missing.mp3: Datei nicht gefunden.\n"
              "short.mp3: Versuch hinter dem Dateiende zu lesen.\n"
              "mpegheader-cli: 6 files checked: 2 ok, 1 with warnings, 1 with errors, 2 unreadable\n");
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(CliTest, ProblemsOnlyLeavesOutTheFilesThatAreOk) {
    const std::vector<std::string> files{Clean, SyncLosses, Clean, LeadingJunk, Missing};
    const std::string summary =
        "mpegheader-cli: 5 files checked: 2 ok, 1 with warnings, 1 with errors, 1 unreadable\n";
    const auto with = [&files](std::vector<std::string> options) {
        options.insert(options.end(), files.begin(), files.end());
        return options;
    };

    const ProgramResult lines = run(with({"--check", "--problems-only"}));
    const ProgramResult blocks = run(with({"--check", "--problems-only", "--details"}));
    ProgramResult jsonRun;
    const std::vector<Json> json = runJsonLines(with({"--check", "--problems-only"}), &jsonRun);

    EXPECT_EQ(lines.out, SyncLosses + ": errors: sync-loss at 2089 (2), reservoir-underflow at 5751 (2), no-gapless-info\n" + LeadingJunk +
                             ": warnings: leading-junk at 33, no-gapless-info\n");
    EXPECT_EQ(lines.err, "missing.mp3: Datei nicht gefunden.\n" + summary);
    EXPECT_EQ(blocks.out, run({"--check", "--details", SyncLosses, LeadingJunk}).out);
    // A file that cannot be read is not ok either: its error object stays.
    EXPECT_EQ(fileNames(json), (std::vector<std::string>{SyncLosses, LeadingJunk, Missing}));
    EXPECT_EQ(jsonRun.err, lines.err);
    for (const int status : {lines.exitStatus, blocks.exitStatus, jsonRun.exitStatus})
        EXPECT_EQ(status, 1);
}

TEST_F(CliTest, ProblemsOnlyWithDeepIsTheDeepChecksProblems) {
    const std::vector<std::string> files{Clean, SyncLosses, Clean, LeadingJunk};
    const auto with = [&files](std::vector<std::string> options) {
        options.insert(options.end(), files.begin(), files.end());
        return options;
    };

    const ProgramResult implied = run(with({"--deep", "--problems-only"}));
    const ProgramResult explicitCheck = run(with({"--check", "--deep", "--problems-only"}));

    EXPECT_EQ(implied.out, run({"--check", "--deep", SyncLosses, LeadingJunk}).out);
    EXPECT_EQ(implied.out, explicitCheck.out);
    EXPECT_EQ(implied.err, explicitCheck.err);
    EXPECT_EQ(implied.exitStatus, 3);
}

TEST_F(CliTest, ProblemsOnlyWithNothingToReportGivesAnEmptyArray) {
    ProgramResult result;
    const Json json = runJson({"--check", "--problems-only", Clean, Clean}, &result);

    EXPECT_EQ(json, Json::array());
    EXPECT_EQ(result.err,
              "mpegheader-cli: 2 files checked: 2 ok, 0 with warnings, 0 with errors, 0 unreadable\n");
    EXPECT_EQ(result.exitStatus, 0);
}

struct StatusCase {
    const char* label;
    std::vector<std::string> arguments;
    int status;
};

class CheckExitStatusTest : public CliTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CheckExitStatusTest, ThreeForErrorsUnlessSomethingWorseHappened) {
    EXPECT_EQ(run(GetParam().arguments).exitStatus, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CheckExitStatusTest,
    ::testing::Values(StatusCase{"OkFile", {"--check", Clean}, 0},
                      StatusCase{"OkFileWithoutCheck", {Clean}, 0},
                      StatusCase{"WarningsFile", {"--check", LeadingJunk}, 0},
                      StatusCase{"ErrorsFile", {"--check", SyncLosses}, 3},
                      StatusCase{"ErrorsFileAmongOkOnes", {"--check", Clean, SyncLosses, Clean}, 3},
                      StatusCase{"ErrorsFileAsJson", {"--check", "--json", SyncLosses}, 3},
                      StatusCase{"ErrorsFileAsJsonLinesWithDetailsAndScan",
                                 {"--check", "--json-lines", "--details", "--scan", SyncLosses},
                                 3},
                      StatusCase{"ErrorsFileProblemsOnly", {"--check", "--problems-only", SyncLosses}, 3},
                      StatusCase{"ErrorsFileWithoutCheck", {SyncLosses}, 0},
                      StatusCase{"ErrorsFileWithDetailsWithoutCheck", {"--details", SyncLosses}, 0},
                      StatusCase{"UnreadableAndErrors", {"--check", SyncLosses, Missing}, 1},
                      StatusCase{"UnreadableWithoutCheck", {SyncLosses, Missing}, 1},
                      StatusCase{"UsageWithCheck", {"--check", "--columns", "0", SyncLosses}, 2},
                      StatusCase{"UsageWithoutCheck", {"--columns", "0", SyncLosses}, 2},
                      StatusCase{"ProblemsOnlyWithoutCheck", {"--problems-only", SyncLosses}, 2},
                      // --deep and --repair imply the check that --problems-only needs.
                      StatusCase{"ProblemsOnlyWithDeep", {"--deep", "--problems-only", SyncLosses}, 3},
                      StatusCase{"ProblemsOnlyWithDeepOkFile", {"--deep", "--problems-only", Clean}, 0},
                      StatusCase{"ProblemsOnlyWithRepair", {"--repair", "--dry-run", "--problems-only", Clean}, 0}),
    ByLabel());

TEST_F(CliTest, CheckWhoseOutputCannotBeWrittenEndsWithStatus1) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    RunOptions options;
    options.outputFile = "/dev/full";

    const ProgramResult result = run({"--check", SyncLosses}, options);

    EXPECT_EQ(result.err, "mpegheader-cli: the output could not be written\n");
    EXPECT_EQ(result.exitStatus, 1);
}

// A signal outranks the verdicts: the walk of the endless /dev/zero ends at its next block, the
// line of the file before it is out, and there is no summary.
TEST_F(CliTest, CheckStoppedBySigtermEndsWithStatus143) {
    RunningProgram program(MPEGHEADER_CLI, {"--check", SyncLosses, "/dev/zero"}, folder.path().string());

    const std::string first = program.readLine(Patience);
    program.signal(SIGTERM);
    const ProgramResult result = program.finish(Patience);

    EXPECT_EQ(first, SyncLosses + ": errors: sync-loss at 2089 (2), reservoir-underflow at 5751 (2), no-gapless-info\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
}

// Gives the program `files` more names and reads their lines; false when a line does not come.
bool checkMore(RunningProgram& program, int files) {
    constexpr int Batch = 500;
    const std::string names = [] {
        std::string text;
        for (int i = 0; i < Batch; ++i)
            text += "a.mp3\n";
        return text;
    }();
    for (int done = 0; done < files; done += Batch) {
        program.write(names);
        for (int i = 0; i < Batch; ++i) {
            if (program.readLine(Patience).find("\"verdict\":\"errors\"") == std::string::npos)
                return false;
        }
    }
    return true;
}

// A list of names that goes on as long as the test likes, one file with findings named over and
// over: whatever a file's check takes is given back before the next. From 1,000 files to 11,000
// the peak must not grow by a megabyte (a leak of 100 bytes per file would). The end of the list
// ends the run as any other: the summary counts every file.
TEST_F(CliTest, CheckOfAnEndlessListKeepsItsMemory) {
    // Files side by side: each thread's share of the quarantine and of the allocator's caches grow
    // the sanitizer's peak long after the program's own has stopped growing.
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine count toward the peak; "
                        "the plain build measures it";
    if (!fs::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc/PID/status to read the peak memory from";
    fs::copy_file(SyncLosses, folder.path() / "a.mp3");
    RunningProgram program(MPEGHEADER_CLI, {"--check", "--details", "--json-lines", "--files-from", "-"},
                           folder.path().string());

    ASSERT_TRUE(checkMore(program, 1000));
    const std::int64_t early = program.peakMemory();
    ASSERT_TRUE(checkMore(program, 10000));
    const std::int64_t late = program.peakMemory();
    const ProgramResult result = program.finish(Patience);

    ASSERT_GT(early, 0);
    EXPECT_LT(late - early, std::int64_t{1} << 20) << "from " << early << " to " << late << " bytes";
    std::cout << "peak memory after 1000 files " << early << " bytes, after 11000 files " << late
              << " bytes\n";
    EXPECT_EQ(
        result.err,
        "mpegheader-cli: 11000 files checked: 0 ok, 0 with warnings, 11000 with errors, 0 unreadable\n");
    EXPECT_EQ(result.exitStatus, 3);
}

} // namespace

namespace {

// The walk says once where junk lies; the check, the map and the repair's plan read that one
// answer. Over files with junk between frames and a cut, junk at the end, another stream, and
// junk before another stream: the junk the map places after the last frame is what trailing-junk
// counts, from the first of it, another stream's frames not among it; the first junk where the
// chain broke is where sync-loss stands; and the plan drops or keeps each of them under its code
// and offset.
struct AgreementCase {
    const char* label;
    std::string file;
};

class JunkAgreementTest : public CliTest, public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(JunkAgreementTest, MapCheckAndPlanReadOneAnswer) {
    const Json json = runJson({"--check", "--details", "--map", "--repair", "--dry-run", GetParam().file});
    ASSERT_EQ(json.size(), 1u);
    const Json& file = json[0];
    std::int64_t after = 0;
    std::optional<std::int64_t> firstAfter, firstBetween;
    for (const Json& range : file["map"]) {
        if (range["kind"] != "junk")
            continue;
        if (range["note"] == "after the last frame") {
            after += range["length"].get<std::int64_t>();
            firstAfter = firstAfter.value_or(range["offset"].get<std::int64_t>());
        } else if (range["note"] == "where the chain of frames broke") {
            firstBetween = firstBetween.value_or(range["offset"].get<std::int64_t>());
        }
    }
    const auto finding = [&](const std::string& code) -> const Json* {
        for (const Json& found : file["check"]["findings"])
            if (found["code"] == code)
                return &found;
        return nullptr;
    };
    const Json* trailing = finding("trailing-junk");
    ASSERT_EQ(trailing != nullptr, after > 0);
    if (trailing != nullptr) {
        EXPECT_EQ((*trailing)["offset"], *firstAfter);
        EXPECT_TRUE((*trailing)["message"].get<std::string>().starts_with(std::to_string(after) + " bytes "))
            << (*trailing)["message"];
    }
    const Json* broken = finding("sync-loss");
    ASSERT_EQ(broken != nullptr, firstBetween.has_value());
    if (broken != nullptr) {
        EXPECT_EQ((*broken)["offset"], *firstBetween);
    }
    // Each of them acted on at its offset, or left with its code and offset.
    const Json& repair = file["repair"];
    for (const auto& [found, action] :
         {std::pair{trailing, "drop-trailing-junk"}, std::pair{broken, "drop-junk"}}) {
        if (found == nullptr)
            continue;
        const bool acted =
            std::any_of(repair["actions"].begin(), repair["actions"].end(), [&](const Json& done) {
                return done["code"] == action && done["offset"] == (*found)["offset"];
            });
        const bool left =
            std::any_of(repair["notRepaired"].begin(), repair["notRepaired"].end(), [&](const Json& kept) {
                return kept["code"] == (*found)["code"] && kept["offset"] == (*found)["offset"];
            });
        EXPECT_TRUE(acted || left) << (*found)["code"];
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, JunkAgreementTest,
                         ::testing::Values(AgreementCase{"JunkBetweenFramesAndACut", SyncLosses},
                                           AgreementCase{"JunkAtTheEnd", Data + "/check/trailing_junk.mp3"},
                                           AgreementCase{"AnotherStream", Data + "/check/stream_change.mp3"},
                                           AgreementCase{"JunkBeforeAnotherStream",
                                                         Data + "/check/junk_before_other_stream.mp3"}),
                         ByLabel());

// 128 kbit/s frames, 500 bytes of junk, then a 24000 Hz stream to the end: the change of stream,
// and the 500 bytes after the stream's last frame, not the other stream's 2112 with them (mp3val:
// "resynchronized" at 0xeb1, then 11 V2L3 frames).
TEST_F(CliTest, JunkBeforeAnotherStreamIsTheJunkAlone) {
    const ProgramResult result = run({"--check", "--details", Data + "/check/junk_before_other_stream.mp3"});
    EXPECT_NE(
        result.out.find("warning  trailing-junk at 3761: 500 bytes that are neither tag nor frame after "
                        "the last frame, from 3761\n"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("warning  stream-changes at 4261: "), std::string::npos) << result.out;
    const Json json = runJson({"--map", Data + "/check/junk_before_other_stream.mp3"});
    EXPECT_EQ(json[0]["map"], Json::parse(R"([
        {"kind": "audio", "offset": 0, "length": 3761, "frames": 9},
        {"kind": "junk", "offset": 3761, "length": 500, "note": "after the last frame"},
        {"kind": "other-stream", "offset": 4261, "length": 2112, "frames": 11, "note": "MPEG 2 Layer 3, 24000 Hz"}
    ])"));
}

} // namespace
