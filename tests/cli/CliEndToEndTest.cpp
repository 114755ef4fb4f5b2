// Runs the built mpegheader-cli on files made here and checks what it prints and returns.
#include "tests/cli/CliTest.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bit by bit: FB sets the version, Layer 3 and "no CRC" bits, the high half of 0x90 is bitrate
// index 9, and 0x64 gives joint stereo, mode extension 2 (printed as joint bands 12) and the
// original bit. The text and JSON constants below must change with these bytes.
const Bytes Mpeg1Layer3{0xFF, 0xFB, 0x90, 0x64}; // 128 kBit/s, 44100 Hz, joint stereo
// Its four bytes are as long as a header, so the fields still get decoded: 0x33, for example,
// gives bitrate index 3 with the padding and private bits set.
const Bytes Id3Tag{0x49, 0x44, 0x33, 0x03};      // "ID3" and a version byte: no sync word

// Holds the header lines without the "File:" line, which each test puts in front with its own
// name. It ends in a newline, so a scale line or the blank line between two files can follow
// directly.
const std::string Mpeg1Layer3Text = "Sync Word:     Sync ok\n"
                                    "MPEG Version:  MPEG 1\n"
                                    "MPEG Layer:    Layer 3\n"
                                    "Protected:     No\n"
                                    "Bitrate:       128 kBit/s\n"
                                    "Sampling Rate: 44100 Hz\n"
                                    "Padding Bit:   No\n"
                                    "Private:       No\n"
                                    "Mode:          Joint-Stereo\n"
                                    "Joint Bands:   12\n"
                                    "Copyright:     No\n"
                                    "Original Home: Yes\n"
                                    "Deemphasis:    None\n"
                                    "Bitrate Index: 9\n";

// Holds the same fields as the text, as strings with their units. The sync text is in here, but
// the bitrate index and the syncOk flag stand beside this object in the output, so tests compare
// them separately.
const Json Mpeg1Layer3Json = {
    {"sync", "Sync ok"},       {"version", "MPEG 1"},        {"layer", "Layer 3"}, {"protection", "No"},
    {"bitrate", "128 kBit/s"}, {"samplingRate", "44100 Hz"}, {"padding", "No"},    {"private", "No"},
    {"mode", "Joint-Stereo"},  {"jointBands", "12"},         {"copyright", "No"},  {"original", "Yes"},
    {"emphasis", "None"},
};

// Seven blocks and 100 bytes more; with 3 columns, 7 / 3 = 2 blocks per column, so the
// columns are the larger of blocks 0 and 1, 2 and 3, 4 and 5; block 6 and the tail take no part.
const std::vector<int> SevenBlocks{10, 30, 417, 2, 5, 4, 200};
// max(10, 30) = 30, max(417, 2) = 417 and max(5, 4) = 5. The 200 of block 6 would show up here if
// the leftover block were counted.
const std::vector<int> SevenBlocksColumns{30, 417, 5};

// A missing sync word is reported as a value of the first field, not as an error: the second file
// still gets all its lines, standard error stays empty and the status is 0.
TEST_F(CliTest, PrintsTheHeaderTextsUnderTheWindowsLabelsFileByFile) {
    folder.write("a.mp3", blockFile(Mpeg1Layer3, {2}));
    // Exactly four bytes, the shortest file whose header can be read; the three bytes of short.mp3
    // further down are an error.
    folder.write("id3.mp3", Id3Tag);

    const ProgramResult result = run({"a.mp3", "id3.mp3"});

    // The whole output is compared, so this also fixes the blank line between two files and its
    // absence after the last one.
    EXPECT_EQ(result.out, "File:          a.mp3\n" + Mpeg1Layer3Text +
                              "\n"
                              "File:          id3.mp3\n"
                              "Sync Word:     Sync nicht $FFF\n"
                              "MPEG Version:  MPEG 2\n"
                              "MPEG Layer:    Layer 2\n"
                              "Protected:     Yes\n"
                              "Bitrate:       24 kBit/s\n"
                              "Sampling Rate: 22050 Hz\n"
                              "Padding Bit:   Yes\n"
                              "Private:       Yes\n"
                              "Mode:          Stereo\n"
                              "Joint Bands:   4\n"
                              "Copyright:     No\n"
                              "Original Home: No\n"
                              "Deemphasis:    CCITT j.17\n"
                              "Bitrate Index: 3\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CliTest, ScanPrintsTheScaleLineAndEveryColumn) {
    folder.write("a.mp3", blockFile(Mpeg1Layer3, SevenBlocks, 100));

    const ProgramResult result = run({"--scan", "--columns", "3", "a.mp3"});

    // The literal is split after \xB6 because a hex escape takes in every hex digit that follows,
    // and the c of "cke" is one. Each column line is the index from 0, a tab and the largest block
    // of that column.
    EXPECT_EQ(result.out, "File:          a.mp3\n" + Mpeg1Layer3Text +
                              "Ein Teilstrich = 2 MPEG Bl\xC3\xB6"
                              "cke\n"
                              "0\t30\n"
                              "1\t417\n"
                              "2\t5\n");
    // Standard error is no terminal here: no progress line.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CliTest, JsonHoldsHeaderBitrateIndexSyncFlagAndScanInThatOrder) {
    folder.write("a.mp3", blockFile(Mpeg1Layer3, SevenBlocks, 100));

    ProgramResult result;
    // Uses the --columns=3 spelling where the text test passes the number as an argument of its
    // own; both must give the same columns.
    const Json json = runJson({"--scan", "--columns=3", "a.mp3"}, &result);

    // The output is an array even for a single file, hence Json::array around the one object.
    const Json expected = Json::array({{
        {"file", "a.mp3"},
        {"header", Mpeg1Layer3Json},
        {"bitrateIndex", 9},
        {"syncOk", true},
        {"scan", {{"blocksPerColumn", 2}, {"columns", SevenBlocksColumns}}},
    }});
    // ordered_json compares keys in order, so this checks the order of the keys as well.
    EXPECT_EQ(json, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CliTest, JsonHasNoScanWithoutTheScanOption) {
    folder.write("a.mp3", blockFile(Mpeg1Layer3, SevenBlocks));

    const Json json = runJson({"a.mp3"});

    // Must be an ASSERT: indexing a const array past its end is undefined in nlohmann::json, so an
    // empty result has to stop the test before json[0] is used.
    ASSERT_EQ(json.size(), 1u);
    // The key is left out altogether, not set to null, so a reader has to test for its presence.
    EXPECT_FALSE(json[0].contains("scan"));
    EXPECT_EQ(json[0]["header"], Mpeg1Layer3Json);
}

TEST_F(CliTest, ScansAFileWithoutTheSyncWord) {
    // Fewer blocks than columns: 0 blocks per column, every block a column of its own.
    folder.write("id3.mp3", blockFile(Id3Tag, {3, 7}));

    // No --columns here, so the default of 460 applies and 2 / 460 gives the 0 blocks per column
    // expected below.
    const Json json = runJson({"--scan", "id3.mp3"});

    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["syncOk"], false);
    EXPECT_EQ(json[0]["header"]["sync"], "Sync nicht $FFF");
    // Both blocks appear unmerged and in file order, and the failed sync check has not kept the
    // scan from running.
    EXPECT_EQ(json[0]["scan"], Json({{"blocksPerColumn", 0}, {"columns", {3, 7}}}));
}

// One set of column options and the scan they must lead to. The label has letters and digits only,
// as GoogleTest demands of the name of a parameterized test.
struct ColumnsCase {
    const char* label;
    std::vector<std::string> options;
    // The value the program reports: 0 when there are fewer blocks than columns asked for,
    // otherwise the blocks merged into each column.
    std::int64_t blocksPerColumn;
    std::size_t columns;
};

// Adds the parameter to the CliTest fixture, so the cases keep its temporary folder and its run
// helpers.
class ColumnCountTest : public CliTest, public ::testing::WithParamInterface<ColumnsCase> {};

// 920 blocks: the default of 460 columns gives 2 blocks per column (461 would give 1).
TEST_P(ColumnCountTest, FitsTheBlocksIntoTheColumnsAsked) {
    // All blocks have the same size, so the column values say nothing here; the test looks only at
    // how many columns there are and how many blocks each one takes.
    folder.write("a.mp3", blockFile(Mpeg1Layer3, std::vector<int>(920, 2)));

    std::vector<std::string> arguments{"--scan"};
    // The options go between --scan and the file name, in the order given by the case, which
    // matters where an option is repeated.
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.push_back("a.mp3");
    const Json json = runJson(arguments);

    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["scan"]["blocksPerColumn"], GetParam().blocksPerColumn);
    EXPECT_EQ(json[0]["scan"]["columns"].size(), GetParam().columns);
}

// The group size is 920 / columns, rounded down: 7 columns give 131 blocks each and leave 3 over.
// Read as octal, 010 would mean 8 columns of 115. Of two --columns the later counts; the 5 would
// have given 184 and 5. --blocks-per-column wins even when it stands before --columns. A group
// that cannot be filled gives no column, so 921 yields none, whereas 1000 columns yield one for
// each of the 920 blocks.
INSTANTIATE_TEST_SUITE_P(
    Cli, ColumnCountTest,
    ::testing::Values(
        ColumnsCase{"Default460", {}, 2, 460}, ColumnsCase{"One", {"--columns", "1"}, 920, 1},
        ColumnsCase{"WithEqualsSign", {"--columns=7"}, 131, 7},
        ColumnsCase{"LeadingZeroIsDecimal", {"--columns", "010"}, 92, 10},
        ColumnsCase{"MoreThanBlocks", {"--columns", "1000"}, 0, 920},
        ColumnsCase{"LastOneWins", {"--columns", "5", "--columns", "1"}, 920, 1},
        // 920 / 3 = 306 groups and 2 blocks left over, which take no part.
        ColumnsCase{"BlocksPerColumn", {"--blocks-per-column", "3"}, 3, 306},
        ColumnsCase{"BlocksPerColumnOverridesColumns", {"--blocks-per-column=920", "--columns", "7"}, 920, 1},
        ColumnsCase{"BlocksPerColumnMoreThanBlocks", {"--blocks-per-column", "921"}, 921, 0}),
    ByLabel());

// A file that cannot be read and how that is reported. The name is used as given on the command
// line and must come back unchanged in both outputs; the code appears as a field of its own only
// in JSON.
struct FailureCase {
    const char* label;
    std::string name;
    int code;
    std::string message;
};

class FailingFileTest : public CliTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // The two good files have different blocks, so output under the wrong name would be noticed.
    // short.mp3 is one byte shorter than a header. The names of the two "Missing" cases are
    // deliberately not created.
    void SetUp() override {
        folder.write("good1.mp3", blockFile(Mpeg1Layer3, {5, 6}));
        folder.write("good2.mp3", blockFile(Mpeg1Layer3, {7}));
        folder.write("short.mp3", Bytes{0xFF, 0xFB, 0x90});
        std::filesystem::create_directory(folder.path() / "folder");
    }
};

TEST_P(FailingFileTest, TextReportsTheErrorOnStandardErrorAndGoesOn) {
    const std::string& name = GetParam().name;

    // The failing name stands in the middle, so the good file after it shows that the run goes on.
    const ProgramResult result = run({"--scan", "good1.mp3", name, "good2.mp3"});

    const std::string good1 = "File:          good1.mp3\n" + Mpeg1Layer3Text +
                              "Ein Teilstrich = 0 MPEG Bl\xC3\xB6"
                              "cke\n0\t5\n1\t6\n";
    const std::string good2 = "File:          good2.mp3\n" + Mpeg1Layer3Text +
                              "Ein Teilstrich = 0 MPEG Bl\xC3\xB6"
                              "cke\n0\t7\n";
    // Nothing of the failing file on standard output, and no scan of it.
    EXPECT_EQ(result.out, good1 + "\n" + good2);
    // The line begins with the file's name, not with "mpegheader-cli: " as usage errors do.
    EXPECT_EQ(result.err, name + ": " + GetParam().message + "\n");
    // One failing file is enough for status 1, although the two others were printed in full.
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_P(FailingFileTest, JsonGivesTheFailingFileAnErrorObjectOnly) {
    const std::string& name = GetParam().name;

    ProgramResult result;
    const Json json = runJson({"--scan", "good1.mp3", name, "good2.mp3"}, &result);

    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0]["file"], "good1.mp3");
    EXPECT_EQ(json[0]["scan"]["columns"], Json({5, 6}));
    // Compares the complete object, so a header, syncOk or scan key beside the error would fail
    // the test.
    EXPECT_EQ(json[1], Json({{"file", name},
                             {"error", {{"code", GetParam().code}, {"message", GetParam().message}}}}));
    EXPECT_EQ(json[2]["file"], "good2.mp3");
    EXPECT_EQ(json[2]["scan"]["columns"], Json({7}));
    // JSON mode does not replace the message on standard error; the failure is reported in both
    // places.
    EXPECT_EQ(result.err, name + ": " + GetParam().message + "\n");
    EXPECT_EQ(result.exitStatus, 1);
}

// A missing file (2) and a missing folder on the way to it (3) have codes of their own, while the
// folder and the read error share 5 and differ only in their message. /proc/self/mem can be
// opened, but nothing is mapped at address 0, so it is the first read that fails.
INSTANTIATE_TEST_SUITE_P(Cli, FailingFileTest,
                         ::testing::Values(FailureCase{"Missing", "missing.mp3", 2, "Datei nicht gefunden."},
                                           FailureCase{"MissingFolder", "no-such-folder/a.mp3", 3,
                                                       "Ung\xC3\xBCltiger Dateiname."},
                                           // A folder is said to be one, and -r to walk it.
                                           FailureCase{"Folder", "folder", 5,
                                                       "is a folder, not a file: -r walks the files in it."},
                                           FailureCase{"ShorterThanHeader", "short.mp3", 100,
                                                       "Versuch hinter dem Dateiende zu lesen."},
                                           // A real EIO, 5 on Linux: the system's number and its own message.
                                           FailureCase{"ReadError", "/proc/self/mem", 5, "E/A-Fehler 5."}),
                         ByLabel());

// The arguments are the complete command line; unlike in the column cases, nothing is added to
// them.
struct UsageCase {
    const char* label;
    std::vector<std::string> arguments;
};

class UsageErrorTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrorTest, EndsWithStatus2AndAShortUsageBeforeReadingAnyFile) {
    folder.write("a.mp3", Mpeg1Layer3);
    // This file exists so that the case passing -x.mp3 can fail only because the name is taken for
    // an option, not because it is missing.
    folder.write("-x.mp3", Mpeg1Layer3);

    const ProgramResult result = run(GetParam().arguments);

    EXPECT_EQ(result.exitStatus, 2);
    // a.mp3 is readable and most cases name it, so any header text here would mean that a file was
    // processed before the arguments were checked.
    EXPECT_EQ(result.out, "");
    // rfind with position 0 can match only at the very start, which makes this a "begins with"
    // test; the wording of the message itself is left open.
    EXPECT_EQ(result.err.rfind("mpegheader-cli: ", 0), 0u) << result.err;
    const std::string usage =
        "Usage: mpegheader-cli [--check [--problems-only]] [--deep] [--details] [--digest] [--map]\n"
        "                      [--frames] [--scan]\n"
        "                      [--repair (--dry-run | --output-dir DIR | --in-place [--no-backup])]\n"
        "                      [--keep-times] [--spectrogram DIR [--spectrogram-width N]] [--columns N]\n"
        "                      [--blocks-per-column N] [--json | --json-lines] [-r [--all-files]]\n"
        "                      [--files-from LIST [--null]] [--jobs N] [--] FILE...\n";
    // The newline in front requires the usage to start on a line of its own after the message.
    EXPECT_NE(result.err.find("\n" + usage), std::string::npos) << result.err;
}

// The numbers cover zero, a sign, a fraction, a leading blank, trailing letters and a value beyond
// 64 bits (twenty nines, where the unsigned limit is about 1.8 * 10^19). The lists "a" and "b" do
// not exist, so the repeated option must be refused before either is opened.
INSTANTIATE_TEST_SUITE_P(
    Cli, UsageErrorTest,
    ::testing::Values(UsageCase{"ColumnsZero", {"--columns", "0", "a.mp3"}},
                      UsageCase{"ColumnsNegative", {"--columns", "-3", "a.mp3"}},
                      UsageCase{"ColumnsNegativeWithEqualsSign", {"--columns=-3", "a.mp3"}},
                      UsageCase{"ColumnsNotANumber", {"--columns", "abc", "a.mp3"}},
                      UsageCase{"ColumnsFraction", {"--columns", "1.5", "a.mp3"}},
                      UsageCase{"ColumnsLeadingBlank", {"--columns", " 4", "a.mp3"}},
                      UsageCase{"ColumnsTooLarge", {"--columns", "99999999999999999999", "a.mp3"}},
                      UsageCase{"ColumnsWithoutValue", {"--columns"}},
                      UsageCase{"BlocksPerColumnZero", {"--blocks-per-column", "0", "a.mp3"}},
                      UsageCase{"BlocksPerColumnNotANumber", {"--blocks-per-column", "2x", "a.mp3"}},
                      UsageCase{"UnknownOption", {"--bogus", "a.mp3"}},
                      UsageCase{"DashNameWithoutDoubleDash", {"-x.mp3"}}, UsageCase{"NoFile", {"--scan"}},
                      UsageCase{"NoArguments", {}}, UsageCase{"NullWithoutFilesFrom", {"--null", "a.mp3"}},
                      UsageCase{"FilesFromWithoutList", {"a.mp3", "--files-from"}},
                      UsageCase{"FilesFromTwice", {"--files-from", "a", "--files-from", "b"}},
                      UsageCase{"JsonAndJsonLines", {"--json", "--json-lines", "a.mp3"}},
                      UsageCase{"ProblemsOnlyWithoutCheck", {"--problems-only", "a.mp3"}}),
    ByLabel());

TEST_F(CliTest, DoubleDashMakesANameThatBeginsWithADashAFile) {
    folder.write("-x.mp3", Mpeg1Layer3);

    // The counterpart of the DashNameWithoutDoubleDash case: the same name without "--" ends with
    // status 2.
    const ProgramResult result = run({"--", "-x.mp3"});

    EXPECT_EQ(result.out, "File:          -x.mp3\n" + Mpeg1Layer3Text);
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CliTest, NameWithBlanksIsOneFile) {
    folder.write("my song.mp3", Mpeg1Layer3);

    const ProgramResult text = run({"my song.mp3"});
    const Json json = runJson({"my song.mp3"});

    EXPECT_EQ(text.out, "File:          my song.mp3\n" + Mpeg1Layer3Text);
    EXPECT_EQ(text.exitStatus, 0);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["file"], "my song.mp3");
}

TEST_F(CliTest, NamesThatAreNotUtf8StillGiveValidJson) {
    // FF and FE occur nowhere in valid UTF-8, so each of them becomes a replacement character of
    // its own. In the second name below, C3 opens a two-byte sequence that "m" cannot continue:
    // only C3 is replaced and the "m" stays.
    const std::string name = "\xFF\xFE.mp3";
    folder.write(name, Mpeg1Layer3);

    ProgramResult result;
    // Json::parse rejects invalid UTF-8, so parsing at all proves the output valid.
    const Json json = runJson({name, "\xC3missing.mp3"}, &result);

    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["file"], replacement + replacement + ".mp3");
    // Shows that the file was opened under its raw bytes; the replacement characters are for the
    // output only.
    EXPECT_EQ(json[0]["syncOk"], true);
    EXPECT_EQ(json[1]["file"], replacement + "missing.mp3");
    EXPECT_EQ(json[1]["error"]["code"], 2);
    // Standard error shows the byte that is not UTF-8 escaped.
    EXPECT_EQ(result.err, "\\xc3missing.mp3: Datei nicht gefunden.\n");
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(CliTest, RealLameFileGivesItsHeaderAndFillRuns) {
    // An absolute path, which must come back in the "file" field just as it was passed.
    const std::string file = MPEGHEADER_TEST_DATA "/cli/sine-1khz-128k.mp3";

    // Ten columns at 4 blocks each mean that the scan found 40 to 49 blocks; any beyond the
    // fortieth take no part.
    const Json json = runJson({"--scan", "--columns", "10", file});

    // The runs were worked out from the file's bytes apart from the tool; see the data's README.
    const Json expected = Json::array({{
        {"file", file},
        {"header", Mpeg1Layer3Json},
        {"bitrateIndex", 9},
        {"syncOk", true},
        {"scan", {{"blocksPerColumn", 4}, {"columns", {3, 2, 2, 2, 4, 2, 2, 2, 2, 2}}}},
    }});
    EXPECT_EQ(json, expected);
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailure) {
    // /dev/full can be opened like any file, but every write to it fails with "no space left", so
    // the program notices only if it checks its writes.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    folder.write("a.mp3", blockFile(Mpeg1Layer3, SevenBlocks));
    RunOptions fullDevice;
    fullDevice.outputFile = "/dev/full";

    // Calls runProgram directly to hand over the options that send standard output to the device.
    const ProgramResult result =
        runProgram(MPEGHEADER_CLI, {"--scan", "a.mp3"}, folder.path().string(), fullDevice);

    EXPECT_EQ(result.err, "mpegheader-cli: the output could not be written\n");
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(CliTest, HelpDescribesOptionsOutputAndExitStatus) {
    const ProgramResult result = run({"--help"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    // Looks for key phrases rather than the whole text, so the help can be reworded around them.
    // EXPECT keeps the loop going, and the streamed part names each phrase that is missing.
    for (const char* part : {"Usage: mpegheader-cli",
                             "--details",
                             "--frames",
                             "frameList",
                             "--scan",
                             "--columns N=460",
                             "--json",
                             "--json-lines",
                             "-r,--recursive",
                             "--files-from LIST",
                             "--null",
                             "--version",
                             "firstFrameOffset",
                             "mpegheader-cli.schema.json",
                             "byte order",
                             "Ein Teilstrich = N MPEG Bl\xC3\xB6"
                             "cke",
                             "neither walked nor scanned",
                             "U+FFFD",
                             "Exit status:",
                             "--blocks-per-column N",
                             "size cannot be known",
                             "\\x1b",
                             "130 after SIGINT",
                             "--check",
                             "--problems-only",
                             "sync-loss at 2089 (2)",
                             "Durations",
                             "rejectedSyncs",
                             "3   with --check"})
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
}

TEST_F(CliTest, VersionIsTheProjectVersion) {
    const ProgramResult result = run({"--version"});

    // The version macro has to be a string literal, since it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(result.out, "mpegheader-cli " MPEGHEADER_VERSION "\n");
    EXPECT_EQ(result.exitStatus, 0);
}

} // namespace
