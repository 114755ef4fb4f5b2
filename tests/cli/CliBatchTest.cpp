// Many files in one run: one JSON object per line, folders walked, names read from a list.
#include "analysis/report/PrintableName.h"
#include "tests/cli/CliTest.h"
#include "tests/cli/RunningProgram.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const std::vector<std::uint8_t> Mpeg1Layer3{0xFF, 0xFB, 0x90, 0x64};

// The line of a file as it stands in --json-lines: the lines are bare, no array around them.
std::string lineOf(const Json& object) {
    return object.dump() + "\n";
}

class BatchTest : public CliTest {
protected:
    void writeFiles(const Names& names) const {
        for (const std::string& name : names)
            folder.write(name, Mpeg1Layer3);
    }
};

TEST_F(BatchTest, JsonLinesHoldsTheArraysObjectsOnePerLine) {
    writeFiles({"a.mp3", "b.mp3"});
    const Names arguments{"--scan", "--columns", "2", "a.mp3", "missing.mp3", "b.mp3"};

    ProgramResult lines;
    const std::vector<Json> objects = runJsonLines(arguments, &lines);
    const Json array = runJson(arguments);

    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(Json(objects), array);
    EXPECT_EQ(lines.out, lineOf(objects[0]) + lineOf(objects[1]) + lineOf(objects[2]));
    EXPECT_EQ(objects[1]["error"]["code"], 2);
    EXPECT_EQ(lines.err, "missing.mp3: Datei nicht gefunden.\n");
    EXPECT_EQ(lines.exitStatus, 1);
}

TEST_F(BatchTest, JsonLinesOfNoFileIsNoOutput) {
    folder.write("empty.list", std::vector<std::uint8_t>{});

    ProgramResult result;
    EXPECT_TRUE(runJsonLines({"--files-from", "empty.list"}, &result).empty());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitStatus, 0);
}

// The names come through a pipe one at a time; each file's line must be out before the next
// name is given, so neither the list nor the output may wait for more.
TEST_F(BatchTest, JsonLinesWritesEachFileAsSoonAsItIsDone) {
    writeFiles({"a.mp3", "b.mp3"});
    RunningProgram program(MPEGHEADER_CLI, {"--json-lines", "--details", "--files-from", "-"},
                           folder.path().string());
    // Only a program that hangs takes this long; the test then fails instead of waiting for ever.
    constexpr std::chrono::seconds Patience{20};

    program.write("a.mp3\n");
    const std::string first = program.readLine(Patience);
    program.write("b.mp3\n");
    const std::string second = program.readLine(Patience);
    const ProgramResult rest = program.finish();

    EXPECT_TRUE(matchesSchema(first + second, JsonLayout::Lines));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Json::parse(first)["file"], "a.mp3");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(Json::parse(second)["file"], "b.mp3");
    EXPECT_EQ(rest.out, "");
    EXPECT_EQ(rest.err, "");
    EXPECT_EQ(rest.exitStatus, 0);
}

// t/A.mp3, t/a/deep/x.mp3, t/a/z.mp3, t/b.mp3, t/c.txt, t/\xFF.mp3 as files; besides them a link
// to a file, a link back to t, a link to nowhere and a named pipe.
class WalkTest : public BatchTest {
protected:
    void SetUp() override {
        fs::create_directories(folder.path() / "t/a/deep");
        writeFiles({"t/b.mp3", "t/A.mp3", "t/c.txt", "t/a/z.mp3", "t/a/deep/x.mp3", "t/\xFF.mp3"});
        fs::create_symlink("a/z.mp3", folder.path() / "t/link.mp3");
        fs::create_symlink("..", folder.path() / "t/a/up");
        fs::create_symlink(".", folder.path() / "t/loop");
        fs::create_symlink("nowhere", folder.path() / "t/broken");
        ASSERT_EQ(::mkfifo((folder / "t/fifo").c_str(), 0644), 0);
    }

    // The names in byte order: upper case before lower case, 0xFF last; subfolders where their
    // names sort.
    const Names treeFiles{
        "t/A.mp3", "t/a/deep/x.mp3", "t/a/z.mp3",         "t/b.mp3",
        "t/c.txt", "t/link.mp3",     "t/\xEF\xBF\xBD.mp3"}; // U+FFFD in JSON for the byte 0xFF
};

TEST_F(WalkTest, WalksDepthFirstInByteOrderTakingFilesAndLinksToFilesOnly) {
    ProgramResult result;
    const std::vector<Json> objects = runJsonLines({"-r", "--all-files", "t"}, &result);

    EXPECT_EQ(fileNames(objects), treeFiles);
    for (const Json& object : objects)
        EXPECT_EQ(object["syncOk"], true) << object["file"];
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(WalkTest, FollowsALinkToAFolderOnlyWhenItIsNamed) {
    // t/loop is t itself: named, it is walked; inside, t/loop/loop and t/loop/a/up are not.
    const std::vector<Json> objects = runJsonLines({"--recursive", "--all-files", "t/loop", "t/a/up"});

    Names expected;
    for (const std::string& name : treeFiles)
        expected.push_back("t/loop/" + name.substr(2));
    for (const std::string& name : treeFiles)
        expected.push_back("t/a/up/" + name.substr(2));
    EXPECT_EQ(fileNames(objects), expected);
}

TEST_F(WalkTest, TextNamesTheFilesAsFoundWithBytesThatAreNotUtf8Escaped) {
    const ProgramResult result = run({"-r", "t/a", "t/\xFF.mp3"});

    EXPECT_NE(result.out.find("File:          t/a/deep/x.mp3\n"), std::string::npos);
    EXPECT_NE(result.out.find("File:          t/a/z.mp3\n"), std::string::npos);
    EXPECT_NE(result.out.find("File:          t/\\xff.mp3\n"), std::string::npos);
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(WalkTest, FolderThatCannotBeListedIsAFailureAndTheWalkGoesOn) {
    if (!ordinaryUserAvailable())
        GTEST_SKIP() << "runs as root and cannot take the rights of nobody, who cannot list the folder";
    fs::create_directory(folder.path() / "t/locked");
    writeFiles({"t/locked/y.mp3"});
    fs::permissions(folder.path() / "t/locked", fs::perms::none);

    RunOptions nobody;
    nobody.asOrdinaryUser = true;
    ProgramResult text = run({"-r", "--all-files", "t"}, nobody);
    ProgramResult lines;
    const std::vector<Json> objects = runJsonLines({"-r", "--all-files", "t"}, &lines, nobody);

    Names expected = treeFiles;
    expected.insert(expected.begin() + 6, "t/locked"); // between link.mp3 and loop
    EXPECT_EQ(fileNames(objects), expected);
    EXPECT_EQ(objects[6], Json({{"file", "t/locked"},
                                {"error", {{"code", 5}, {"message", "Dateizugriff verweigert."}}}}));
    EXPECT_EQ(lines.err, "t/locked: Dateizugriff verweigert.\n");
    EXPECT_EQ(lines.exitStatus, 1);
    EXPECT_EQ(text.err, "t/locked: Dateizugriff verweigert.\n");
    EXPECT_NE(text.out.find("File:          t/\\xff.mp3\n"), std::string::npos) << "the walk stopped";
    EXPECT_EQ(text.exitStatus, 1);
}

struct NameCase {
    const char* label;
    Names options;
    Names taken; // of the folder's files, in the walk's order
};

class NameFilterTest : public BatchTest, public ::testing::WithParamInterface<NameCase> {
protected:
    void SetUp() override {
        fs::create_directories(folder.path() / "music/album");
        writeFiles({"music/album/01.mp3", "music/album/02.MP3", "music/album/03.Mp2", "music/album/04.mp1",
                    "music/album/05.mpa", "music/album/06.MPGA", "music/album/cover.jpg",
                    "music/album/album.cue", "music/album/notes.txt", "music/album/07.mp3x",
                    "music/album/noname", "music/album/01.mp3.orig", "music/album/old.orig",
                    "music/readme.mp3"});
    }
};

// A music folder holds more than audio: cover art, cue sheets, notes. -r takes the files named as
// MPEG audio, in any case, unless every file is asked for; a backup that a repair in place left
// is never taken again.
TEST_P(NameFilterTest, WalkTakesTheFilesNamedAsMpegAudio) {
    Names arguments = GetParam().options;
    arguments.insert(arguments.end(), {"-r", "music"});

    ProgramResult result;
    const std::vector<Json> objects = runJsonLines(arguments, &result);

    Names expected;
    for (const std::string& name : GetParam().taken)
        expected.push_back("music/" + name);
    EXPECT_EQ(fileNames(objects), expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, NameFilterTest,
    ::testing::Values(NameCase{"MpegAudioByName",
                               {},
                               {"album/01.mp3", "album/02.MP3", "album/03.Mp2", "album/04.mp1",
                                "album/05.mpa", "album/06.MPGA", "readme.mp3"}},
                      NameCase{"AllFilesButBackups",
                               {"--all-files"},
                               {"album/01.mp3", "album/02.MP3", "album/03.Mp2", "album/04.mp1",
                                "album/05.mpa", "album/06.MPGA", "album/07.mp3x", "album/album.cue",
                                "album/cover.jpg", "album/noname", "album/notes.txt", "readme.mp3"}}),
    ByLabel());

TEST_F(BatchTest, FileNamedItselfIsTakenWhateverItsName) {
    writeFiles({"cover.jpg", "a.mp3.orig"});

    const std::vector<Json> objects = runJsonLines({"-r", "cover.jpg", "a.mp3.orig"});

    EXPECT_EQ(fileNames(objects), (Names{"cover.jpg", "a.mp3.orig"}));
}

TEST_F(BatchTest, AllFilesNeedsRecursive) {
    writeFiles({"a.mp3"});

    const ProgramResult result = run({"--all-files", "a.mp3"});

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
}

// Without -r a folder says that it is one, and -r walks it: in text, JSON and the summary alike.
TEST_F(BatchTest, FolderWithoutRecursiveSaysWhatItIsAndWhatWalksIt) {
    fs::create_directory(folder.path() / "album");
    fs::copy_file(std::string(MPEGHEADER_TEST_DATA) + "/stream/lame_cbr128.mp3",
                  folder.path() / "album/a.mp3");
    const std::string message = "is a folder, not a file: -r walks the files in it.";

    const ProgramResult text = run({"--check", "album"});
    ProgramResult lines;
    const std::vector<Json> objects = runJsonLines({"album"}, &lines);
    const ProgramResult walked = run({"--check", "-r", "album"});

    EXPECT_EQ(text.err,
              "album: " + message +
                  "\nmpegheader-cli: 1 file checked: 0 ok, 0 with warnings, 0 with errors, 1 unreadable\n");
    EXPECT_EQ(text.exitStatus, 1);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], Json({{"file", "album"}, {"error", {{"code", 5}, {"message", message}}}}));
    EXPECT_EQ(walked.out, "album/a.mp3: ok\n");
    EXPECT_EQ(walked.exitStatus, 0);
}

// Two albums' track01.mp3 repaired into one folder: each keeps the folders below the folder
// named, which are made; a file named itself goes in under its last part.
TEST_F(BatchTest, OutputDirKeepsTheFoldersBelowEachFolderNamed) {
    const std::string repair = std::string(MPEGHEADER_TEST_DATA) + "/repair/";
    fs::create_directories(folder.path() / "music/A");
    fs::create_directories(folder.path() / "music/B/CD1");
    fs::create_directories(folder.path() / "loose");
    fs::create_directory(folder.path() / "out");
    fs::copy_file(repair + "leading_junk_lame_vbr.mp3", folder.path() / "music/A/track01.mp3");
    fs::copy_file(repair + "trailing_junk_ffmpeg_lame.mp3", folder.path() / "music/B/CD1/track01.mp3");
    fs::copy_file(repair + "junk_between_twolame.mp2", folder.path() / "loose/track01.mp2");

    ProgramResult result;
    const std::vector<Json> objects =
        runJsonLines({"-r", "--repair", "--output-dir", "out", "music", "loose/track01.mp2"}, &result);

    ASSERT_EQ(objects.size(), 3u) << result.err;
    EXPECT_EQ(objects[0]["repair"]["written"], "out/A/track01.mp3");
    EXPECT_EQ(objects[1]["repair"]["written"], "out/B/CD1/track01.mp3");
    EXPECT_EQ(objects[2]["repair"]["written"], "out/track01.mp2");
    for (const Json& object : objects)
        EXPECT_EQ(object["repair"]["result"], "written") << object["file"];
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Each copy is the one the file gets alone.
    fs::create_directory(folder.path() / "alone");
    run({"--repair", "--output-dir", "alone", "music/B/CD1/track01.mp3"});
    EXPECT_TRUE(readAll(folder / "out/B/CD1/track01.mp3") == readAll(folder / "alone/track01.mp3"));
    EXPECT_EQ(run({"--check", "out/A/track01.mp3", "out/B/CD1/track01.mp3"}).out,
              "out/A/track01.mp3: ok\nout/B/CD1/track01.mp3: ok\n");
}

// A repair in place keeps NAME.orig beside the file; the next walk of the folder leaves it alone,
// also when it takes every file.
TEST_F(BatchTest, BackupOfARepairInPlaceIsNotCheckedAgain) {
    fs::create_directories(folder.path() / "music");
    fs::copy_file(std::string(MPEGHEADER_TEST_DATA) + "/repair/leading_junk_lame_vbr.mp3",
                  folder.path() / "music/track01.mp3");

    const ProgramResult repaired = run({"-r", "--repair", "--in-place", "music"});
    ASSERT_TRUE(fs::exists(folder.path() / "music/track01.mp3.orig")) << repaired.err;

    for (const Names& options : {Names{}, Names{"--all-files"}}) {
        Names arguments{"--check", "-r", "music"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProgramResult again = run(arguments);
        EXPECT_EQ(again.out, "music/track01.mp3: ok\n");
        EXPECT_EQ(again.exitStatus, 0);
    }
}

struct ListCase {
    const char* label;
    std::string list;       // the list's bytes
    bool fromStandardInput; // given as "-" instead of in the file "names.list"
    Names options;          // after --files-from LIST
    Names names;            // the files in the output, in order
};

class FilesFromTest : public BatchTest, public ::testing::WithParamInterface<ListCase> {
protected:
    void SetUp() override {
        fs::create_directory(folder.path() / "sub");
        writeFiles({"a.mp3", "b.mp3", "my song.mp3", "line\nbreak.mp3", "arg.mp3", "sub/c.mp3"});
    }
};

TEST_P(FilesFromTest, TakesTheNamesAfterTheArgumentsInTheirOrder) {
    const ListCase& c = GetParam();
    RunOptions options;
    Names arguments{"--files-from"};
    if (c.fromStandardInput) {
        options.standardInput = c.list;
        arguments.emplace_back("-");
    } else {
        folder.write("names.list",
                     std::span(reinterpret_cast<const std::uint8_t*>(c.list.data()), c.list.size()));
        arguments.emplace_back("names.list");
    }
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());

    ProgramResult result;
    const std::vector<Json> objects = runJsonLines(arguments, &result, options);

    EXPECT_EQ(fileNames(objects), c.names);
    for (const Json& object : objects)
        EXPECT_FALSE(object.contains("error")) << object;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, FilesFromTest,
    ::testing::Values(
        ListCase{"Lines", "a.mp3\n\nmy song.mp3\nb.mp3", false, {}, {"a.mp3", "my song.mp3", "b.mp3"}},
        ListCase{"LinesOnStandardInput", "b.mp3\na.mp3\n", true, {}, {"b.mp3", "a.mp3"}},
        ListCase{"NulSeparated",
                 std::string("line\nbreak.mp3\0\0a.mp3\0", 22),
                 false,
                 {"--null"},
                 {"line\nbreak.mp3", "a.mp3"}},
        ListCase{"NulSeparatedOnStandardInput",
                 std::string("a.mp3\0my song.mp3", 17),
                 true,
                 {"--null"},
                 {"a.mp3", "my song.mp3"}},
        ListCase{
            "AfterTheFileArguments", "a.mp3\n", false, {"arg.mp3", "b.mp3"}, {"arg.mp3", "b.mp3", "a.mp3"}},
        ListCase{"FoldersWalkedWithRecursive", "sub\na.mp3\n", true, {"-r"}, {"sub/c.mp3", "a.mp3"}}),
    ByLabel());

struct NulCase {
    const char* label;
    std::string list; // lines; the first holds a NUL byte
    Names options;    // after --files-from names.list
};

class NulInNameTest : public BatchTest, public ::testing::WithParamInterface<NulCase> {};

// The system takes a name only up to a NUL byte: "a.mp3<NUL>ghost" would open a.mp3, and
// "sub<NUL>ghost" would walk the folder sub. Such a name names no file: it is reported as an
// invalid name, and the list goes on.
TEST_P(NulInNameTest, NameWithNulIsAnInvalidNameAndTheListGoesOn) {
    const NulCase& c = GetParam();
    writeFiles({"a.mp3", "b.mp3"});
    fs::create_directory(folder.path() / "sub");
    writeFiles({"sub/c.mp3"});
    folder.write("names.list",
                 std::span(reinterpret_cast<const std::uint8_t*>(c.list.data()), c.list.size()));
    Names arguments{"--files-from", "names.list"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const std::string badName = c.list.substr(0, c.list.find('\n'));

    ProgramResult lines;
    const std::vector<Json> objects = runJsonLines(arguments, &lines);
    const ProgramResult text = run(arguments);

    ASSERT_EQ(objects.size(), 2u) << lines.out;
    EXPECT_EQ(objects[0],
              Json({{"file", badName}, {"error", {{"code", 3}, {"message", "Ungültiger Dateiname."}}}}));
    EXPECT_EQ(objects[1]["file"], "b.mp3");
    EXPECT_EQ(objects[1]["syncOk"], true);
    const std::string error = mpeg::printableName(badName) + ": Ungültiger Dateiname.\n";
    EXPECT_EQ(lines.err, error);
    EXPECT_EQ(lines.exitStatus, 1);
    EXPECT_EQ(text.err, error);
    EXPECT_EQ(text.out.find("File:          a.mp3"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("File:          sub"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("File:          b.mp3\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.exitStatus, 1);
}

INSTANTIATE_TEST_SUITE_P(Cli, NulInNameTest,
                         ::testing::Values(NulCase{"FileName", std::string("a.mp3\0ghost\nb.mp3\n", 18), {}},
                                           NulCase{
                                               "FolderName", std::string("sub\0ghost\nb.mp3\n", 16), {"-r"}}),
                         ByLabel());

TEST_F(BatchTest, ListThatCannotBeReadIsAFailureAndTheFilesStillAreRead) {
    writeFiles({"a.mp3"});
    fs::create_directory(folder.path() / "folder.list");

    for (const char* list : {"missing.list", "folder.list"}) {
        ProgramResult result;
        const std::vector<Json> objects = runJsonLines({"--files-from", list, "a.mp3"}, &result);

        const std::string message =
            std::string(list) == "missing.list" ? "Datei nicht gefunden." : "Dateizugriff verweigert.";
        ASSERT_EQ(objects.size(), 2u) << list;
        EXPECT_EQ(objects[0]["file"], "a.mp3");
        EXPECT_EQ(objects[1]["file"], list);
        EXPECT_EQ(objects[1]["error"]["message"], message);
        EXPECT_EQ(result.err, std::string(list) + ": " + message + "\n");
        EXPECT_EQ(result.exitStatus, 1);
    }
}

TEST_F(BatchTest, TextOfListedFilesIsTheTextOfTheSameFilesGivenAsArguments) {
    writeFiles({"a.mp3", "b.mp3"});

    RunOptions input;
    input.standardInput = "a.mp3\nb.mp3\n";
    const ProgramResult listed = run({"--files-from", "-"}, input);
    const ProgramResult given = run({"a.mp3", "b.mp3"});

    EXPECT_EQ(listed.out, given.out);
    EXPECT_NE(listed.out.find("File:          b.mp3\n"), std::string::npos);
    EXPECT_EQ(listed.exitStatus, 0);
}

} // namespace
