// A temporary file with a hidden name, where a file system has no unnamed ones, and what a copy
// takes on from the file it is to replace.

#include "analysis/io/TemporaryFile.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "tests/analysis/CaseName.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace mpeg;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct NameCase {
    const char* name;
    std::string fileName;
};

class HiddenNameTest : public ::testing::TestWithParam<NameCase> {};

// Every name that fits the folder (255 bytes here) has a hidden one that fits too, ".NAME.XXXXXX"
// cut short where it must be, never inside a character; it is found while the file is written,
// and goes when it is committed under its own name.
TEST_P(HiddenNameTest, FitsTheFolderForEveryNameThatFits) {
    const std::string& name = GetParam().fileName;
    ASSERT_LE(name.size(), 255u);
    TempFolder folder;
    {
        TemporaryFile file(folder.path().string(), name, TemporaryFile::Naming::Hidden);
        file.write(Bytes(100, 3));
        file.finish(0644);
        const std::vector<std::string> names = namesIn(folder.path());
        ASSERT_EQ(names.size(), 1u);
        const std::string& hidden = names.front();
        EXPECT_EQ(hidden.front(), '.');
        EXPECT_LE(hidden.size(), 255u);
        const std::string kept = hidden.substr(1, hidden.size() - 8);
        EXPECT_EQ(name.rfind(kept, 0), 0u) << hidden;
        // The cut falls at the start of a character: the next byte is no UTF-8 continuation.
        if (kept.size() < name.size()) {
            EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80) << hidden;
        }
        file.commit(folder / name, false);
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{name});
    EXPECT_EQ(readAll(folder / name), Bytes(100, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Names, HiddenNameTest,
    ::testing::Values(NameCase{"Short", "a.mp3"}, NameCase{"JustFits", std::string(243, 'a') + ".mp3"},
                      NameCase{"OneTooLongForTheHiddenName", std::string(244, 'a') + ".mp3"},
                      NameCase{"Longest", std::string(251, 'a') + ".mp3"},
                      // "ö" is two bytes: a cut at byte 247 would fall between them.
                      NameCase{"CutInsideACharacter", std::string(246, 'a') + "\xC3\xB6\xC3\xB6.mp"}),
    caseName<NameCase>);

TEST(TemporaryFileHidden, ReplacesAnExistingFileInOneStepAndLeavesNothingElse) {
    TempFolder folder;
    const std::string target = folder.write(std::string(250, 'b') + ".mp3", Bytes(5, 9));
    {
        TemporaryFile file(folder.path().string(), std::filesystem::path(target).filename().string(),
                           TemporaryFile::Naming::Hidden);
        file.write(Bytes(10, 1));
        file.finish(0640);
        file.commit(target, true);
    }
    EXPECT_EQ(readAll(target), Bytes(10, 1));
    EXPECT_EQ(namesIn(folder.path()).size(), 1u);
}

// An open file knows how it stood when it was opened: bytes added, a time set, or another file
// under its name all show.
TEST(FileStatusTest, TellsAChangeSinceTheFileWasOpened) {
    TempFolder folder;
    const std::string name = folder.write("a.mp3", Bytes(1000, 1));
    InputFile file(name);
    const FileStatus opened = file.statusAtOpen();
    EXPECT_EQ(file.status(), opened);
    EXPECT_EQ(statusOfName(name), opened);

    { std::ofstream(name, std::ios::binary | std::ios::app) << "x"; }
    EXPECT_NE(file.status(), opened);
    EXPECT_EQ(file.status().size, 1001);

    InputFile again(name);
    const std::array<timespec, 2> times{timespec{1000, 0}, timespec{1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times.data(), 0), 0);
    EXPECT_NE(again.status(), again.statusAtOpen());

    InputFile third(name);
    folder.write("b.mp3", Bytes(1000, 1));
    std::filesystem::rename(folder / "b.mp3", name);
    EXPECT_NE(statusOfName(name), third.statusAtOpen());
    EXPECT_EQ(statusOfName(folder / "missing"), std::nullopt);
}

// The copy takes on the original's permission bits, extended attributes (and loses its own) and,
// when asked, its times.
TEST(TakeOverTest, TheCopyBecomesWhatTheOriginalIsToItsUsers) {
    TempFolder folder;
    const std::string name = folder.write("a.mp3", Bytes(100, 1));
    ASSERT_EQ(::chmod(name.c_str(), 0604), 0);
    const std::string value = "kept";
    if (::setxattr(name.c_str(), "user.comment", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no extended attributes here";
    const std::array<timespec, 2> times{timespec{1'000'000'000, 5}, timespec{1'100'000'000, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times.data(), 0), 0);
    InputFile original(name);

    for (const bool keepTimes : {true, false}) {
        TemporaryFile copy(folder.path().string(), "a.mp3");
        copy.write(Bytes(90, 2));
        copy.finish(0600);
        const std::string own = "the copy's own";
        ASSERT_EQ(::setxattr(copy.readablePath().c_str(), "user.other", own.data(), own.size(), 0), 0);

        EXPECT_EQ(copy.takeOver(original, keepTimes).has_value(), false);

        struct stat info {};
        ASSERT_EQ(::stat(copy.readablePath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0604u);
        EXPECT_EQ(info.st_uid, ::geteuid());
        std::array<char, 64> read{};
        EXPECT_EQ(::getxattr(copy.readablePath().c_str(), "user.comment", read.data(), read.size()),
                  static_cast<ssize_t>(value.size()));
        EXPECT_EQ(std::string(read.data(), value.size()), value);
        EXPECT_LT(::getxattr(copy.readablePath().c_str(), "user.other", read.data(), read.size()), 0);
        EXPECT_EQ(info.st_mtim.tv_sec == times[1].tv_sec && info.st_mtim.tv_nsec == times[1].tv_nsec,
                  keepTimes);
        EXPECT_EQ(info.st_atim.tv_sec == times[0].tv_sec && info.st_atim.tv_nsec == times[0].tv_nsec,
                  keepTimes);
    }
}

// A sticky folder lets only the owner of a file (and the folder's, and root) replace it.
TEST(StickyFolderTest, LetsOnlyTheOwnersReplace) {
    TempFolder folder;
    const std::string plain = folder.write("a.mp3", Bytes(10, 1));
    EXPECT_TRUE(stickyFolderAllowsReplacing(plain));
    std::filesystem::create_directory(folder / "sticky");
    ASSERT_EQ(::chmod((folder / "sticky").c_str(), 01777), 0);
    const std::string mine = folder.write("sticky/b.mp3", Bytes(10, 1));
    EXPECT_TRUE(stickyFolderAllowsReplacing(mine));
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file in the folder needs root to make";
    ASSERT_EQ(::chown(mine.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((folder / "sticky").c_str(), 65534, 65534), 0);
    // Root may, and so may the folder's owner; a third user may not.
    EXPECT_TRUE(stickyFolderAllowsReplacing(mine));
    ASSERT_EQ(::chown((folder / "sticky").c_str(), 0, 0), 0);
    ASSERT_EQ(::seteuid(1), 0);
    const bool third = stickyFolderAllowsReplacing(mine);
    ASSERT_EQ(::seteuid(0), 0);
    EXPECT_FALSE(third);
}

} // namespace
