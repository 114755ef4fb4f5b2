// Reading the four header bytes of a file, and every way that can fail.

#include "analysis/form/HeaderDecoder.h"
#include "analysis/format/FrameHeader.h"
#include "analysis/io/InputFile.h"
#include "tests/analysis/ErrorCapture.h"
#include "tests/support/TempFolder.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

using namespace mpeg;
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 6> GoodHeader{0xFF, 0xFB, 0x90, 0x64, 0x12, 0x34};

// A snapshot of everything the window shows from the decoder.
struct DecoderState {
    HeaderBytes buffer;
    FrameFields fields;
    FrameTexts texts;
    bool syncOk;
    std::string bitrateIndex;

    static DecoderState now() {
        return {HeaderBuffer, HeaderFields, HeaderTexts, SyncOk, BitrateIndexText()};
    }
    friend bool operator==(const DecoderState&, const DecoderState&) = default;
};

struct FailureCase {
    const char* name;
    std::string (*makeFileName)(const TempFolder& folder);
    int code;
    const char* message;
};

const FailureCase FailureCases[] = {
    {"MissingFile", [](const TempFolder& folder) { return folder / "missing.mp3"; }, 2,
     "Datei nicht gefunden"},
    {"MissingFileRelativeName",
     [](const TempFolder&) -> std::string { return "mpegheader-no-such-file.mp3"; }, 2,
     "Datei nicht gefunden"},
    {"MissingFolder", [](const TempFolder& folder) { return folder / "no such folder/song.mp3"; }, 3,
     "Ungültiger Dateiname"},
    {"FileUsedAsFolder",
     [](const TempFolder& folder) { return folder.write("song.mp3", GoodHeader) + "/inner.mp3"; }, 3,
     "Ungültiger Dateiname"},
    // The system would read the name up to the NUL byte and open song.mp3, whose header is good.
    {"NulByteInName",
     [](const TempFolder& folder) {
         return folder.write("song.mp3", GoodHeader) + std::string("\0ghost", 6);
     },
     3, "Ungültiger Dateiname"},
    {"FolderChosenAsFile",
     [](const TempFolder& folder) {
         fs::create_directory(folder.path() / "album.mp3");
         return folder / "album.mp3";
     },
     5, "Dateizugriff verweigert"},
    // Three zero bytes: a read that stored what arrived would change the buffer.
    {"ThreeBytes",
     [](const TempFolder& folder) { return folder.write("short.mp3", std::array<std::uint8_t, 3>{}); }, 100,
     "Versuch hinter dem Dateiende zu lesen"},
    {"EmptyFile", [](const TempFolder& folder) { return folder.write("empty.mp3", {}); }, 100,
     "Versuch hinter dem Dateiende zu lesen"},
    // A real EIO (5 on Linux): address 0 of the process's memory is never mapped. It keeps the
    // system's number and does not borrow the message of access denied.
    {"ReadErrorOfTheSystem", [](const TempFolder&) -> std::string { return "/proc/self/mem"; }, 5,
     "E/A-Fehler 5"},
};

class HeaderFileFailureTest : public ::testing::TestWithParam<FailureCase> {
protected:
    TempFolder folder;
};

TEST_P(HeaderFileFailureTest, ReadHeaderBytesThrowsAndLeavesTheLastDecodeAlone) {
    const FailureCase& c = GetParam();
    ReadHeaderBytes(folder.write("good.mp3", GoodHeader));
    DecodeHeader();
    const DecoderState before = DecoderState::now();
    ASSERT_TRUE(before.syncOk);
    const std::string fileName = c.makeFileName(folder);

    const auto error = ioErrorOf([&] { ReadHeaderBytes(fileName); });

    ASSERT_TRUE(error.has_value()) << fileName;
    EXPECT_EQ(error->code(), c.code);
    EXPECT_STREQ(error->what(), c.message);
    EXPECT_EQ(DecoderState::now(), before);
}

TEST_P(HeaderFileFailureTest, ReadHeaderFileThrowsTheSameError) {
    const FailureCase& c = GetParam();
    const std::string fileName = c.makeFileName(folder);

    const auto error = ioErrorOf([&] { readHeaderFile(fileName); });

    ASSERT_TRUE(error.has_value()) << fileName;
    EXPECT_EQ(error->code(), c.code);
    EXPECT_STREQ(error->what(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Failures, HeaderFileFailureTest, ::testing::ValuesIn(FailureCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Opens files with the rights of an ordinary user for as long as it lives. Root may read any file
// whatever its permissions, so a test of them takes the rights of "nobody" when it runs as root.
class OrdinaryUser {
public:
    OrdinaryUser()
        : root_(::geteuid() == 0) {
        if (root_)
            switched_ = ::seteuid(Nobody) == 0;
    }
    ~OrdinaryUser() {
        // Failing to take root's rights back would leave every later test without them.
        if (switched_ && ::seteuid(0) != 0)
            ADD_FAILURE() << "could not take back root's rights";
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool active() const { return !root_ || switched_; }

private:
    static constexpr uid_t Nobody = 65534;
    bool root_;
    bool switched_ = false;
};

class HeaderFilePermissionTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(HeaderFilePermissionTest, UnreadableFileIsAccessDenied) {
    const std::string fileName = folder.write("locked.mp3", GoodHeader);
    fs::permissions(fileName, fs::perms::none);
    HeaderBuffer = {1, 2, 3, 4};

    const OrdinaryUser user;
    if (!user.active())
        GTEST_SKIP() << "runs as root and cannot take another user's rights; root reads a file without "
                        "read permission, so access denied cannot happen here";
    const auto error = ioErrorOf([&] { ReadHeaderBytes(fileName); });
    const auto pureError = ioErrorOf([&] { readHeaderFile(fileName); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), 5);
    EXPECT_STREQ(error->what(), "Dateizugriff verweigert");
    ASSERT_TRUE(pureError.has_value());
    EXPECT_EQ(pureError->code(), 5);
    EXPECT_EQ(HeaderBuffer, (HeaderBytes{1, 2, 3, 4}));
}

// Read-only for everyone, so that only a file opened for reading alone can be read.
TEST_F(HeaderFilePermissionTest, ReadOnlyFileDecodes) {
    const std::string fileName = folder.write("readonly.mp3", GoodHeader);
    fs::permissions(fileName, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const OrdinaryUser user;
    ASSERT_NO_THROW(ReadHeaderBytes(fileName));
    DecodeHeader();

    EXPECT_EQ(HeaderBuffer, (HeaderBytes{0xFF, 0xFB, 0x90, 0x64}));
    EXPECT_TRUE(SyncOk);
    EXPECT_EQ(HeaderTexts[static_cast<std::size_t>(HeaderText::Bitrate)], "128 kBit/s");
}

} // namespace
