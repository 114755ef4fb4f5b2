// The error numbers and German messages: the five situations with messages of their own, every
// other system error as "E/A-Fehler N", a real read error through the readers, and how a message
// becomes a sentence.

#include "analysis/io/IoError.h"

#include "analysis/form/BlockScan.h"
#include "analysis/format/FrameHeader.h"
#include "analysis/io/BufferedReader.h"
#include "analysis/io/InputFile.h"
#include "analysis/walk/StreamProbe.h"
#include "tests/analysis/ErrorCapture.h"
#include "tests/analysis/ScanRecorder.h"

#include <array>
#include <cerrno>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace mpeg;

namespace {

// One row per cause. `name` becomes the suffix of the test's name, so it has to be unique in its
// table and hold only characters GoogleTest accepts there.
struct CauseCase {
    const char* name;
    IoError::Cause cause;
    int code;
    const char* message;
};

// The codes are written out as plain numbers rather than taken from the enumeration, so a changed
// number or message fails here.
const CauseCase CauseCases[] = {
    {"FileNotFound", IoError::FileNotFound, 2, "Datei nicht gefunden"},
    {"PathNotFound", IoError::PathNotFound, 3, "Ungültiger Dateiname"},
    {"TooManyOpenFiles", IoError::TooManyOpenFiles, 4, "Zu viele geöffnete Dateien"},
    {"AccessDenied", IoError::AccessDenied, 5, "Dateizugriff verweigert"},
    {"ReadPastEnd", IoError::ReadPastEnd, 100, "Versuch hinter dem Dateiende zu lesen"},
};

class IoErrorCauseTest : public ::testing::TestWithParam<CauseCase> {};

TEST_P(IoErrorCauseTest, SituationHasItsNumberAndMessage) {
    const IoError error(GetParam().cause);
    EXPECT_EQ(error.code(), GetParam().code);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(error.what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Causes, IoErrorCauseTest, ::testing::ValuesIn(CauseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The numbers below are Linux's; the rows with EIO, ENETDOWN, ESRCH and EINTR are there because
// their numbers equal those of the situations.
static_assert(EIO == 5 && ENETDOWN == 100 && ESRCH == 3 && EINTR == 4);

// `errorNumber` goes in and `code` comes out. They differ where a system error is folded into one
// of the situations: on Linux ENOTDIR is 20 and comes out as 3, EMFILE is 24 and comes out as 4.
struct ErrnoCase {
    const char* name;
    int errorNumber;
    int code;
    const char* message;
};

// Several system errors may share one situation: EMFILE and ENFILE both give 4, while EACCES,
// EPERM and EISDIR all give 5. The way back from code to system error is therefore not unique.
const ErrnoCase ErrnoCases[] = {
    {"ENOENT", ENOENT, 2, "Datei nicht gefunden"},
    {"ENOTDIR", ENOTDIR, 3, "Ungültiger Dateiname"},
    {"EMFILE", EMFILE, 4, "Zu viele geöffnete Dateien"},
    {"ENFILE", ENFILE, 4, "Zu viele geöffnete Dateien"},
    {"EACCES", EACCES, 5, "Dateizugriff verweigert"},
    {"EPERM", EPERM, 5, "Dateizugriff verweigert"},
    {"EISDIR", EISDIR, 5, "Dateizugriff verweigert"},
    // Every other number is the system's own and shows as it is, whatever it equals.
    {"EIO", EIO, 5, "E/A-Fehler 5"},
    {"ENETDOWN", ENETDOWN, 100, "E/A-Fehler 100"},
    {"ESRCH", ESRCH, 3, "E/A-Fehler 3"},
    {"EINTR", EINTR, 4, "E/A-Fehler 4"},
    {"ENOSPC", ENOSPC, 28, "E/A-Fehler 28"},
    {"EPIPE", EPIPE, 32, "E/A-Fehler 32"},
    {"ENXIO", ENXIO, 6, "E/A-Fehler 6"},
    {"Large", 100000, 100000, "E/A-Fehler 100000"},
    {"Largest", INT_MAX, INT_MAX, "E/A-Fehler 2147483647"},
};

class IoErrorErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(IoErrorErrnoTest, SystemErrorHasItsNumberAndMessage) {
    const IoError error = IoError::fromErrno(GetParam().errorNumber);
    EXPECT_EQ(error.code(), GetParam().code);
    // The code alone does not tell EACCES from EIO, as both give 5; only the message separates
    // them.
    EXPECT_STREQ(error.what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Errnos, IoErrorErrnoTest, ::testing::ValuesIn(ErrnoCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Reading /proc/self/mem at offset 0 fails with a real EIO: address 0 is never mapped. Every
// reader passes the system's number on, and not the message of access denied.
struct ReaderCase {
    const char* name;
    // Has to throw: whatever the call returns is dropped, and the test looks only at the error
    // that leaves it.
    std::function<void(const std::string& fileName)> read;
};

const ReaderCase ReaderCases[] = {
    {"InputFileRead",
     [](const std::string& fileName) {
         InputFile file(fileName);
         std::array<std::uint8_t, 4> bytes{};
         // Reads at the position a newly opened file has, offset 0, without a seek; the next row
         // names that offset itself.
         file.read(bytes.data(), bytes.size());
     }},
    {"InputFileReadAt",
     [](const std::string& fileName) {
         InputFile file(fileName);
         std::array<std::uint8_t, 4> bytes{};
         file.readAt(0, bytes.data(), bytes.size());
     }},
    {"BufferedReader",
     [](const std::string& fileName) {
         InputFile file(fileName);
         BufferedReader reader(file);
         Block block{};
         reader.read(block.data(), block.size());
     }},
    {"HeaderFile",
     [](const std::string& fileName) {
         // Takes a file name, as the two rows below do, so opening and reading both happen inside
         // the one call.
         readHeaderFile(fileName);
     }},
    {"ScanBlocks",
     [](const std::string& fileName) {
         ScanRecorder recorder;
         ScanBlocks(fileName, 460, recorder.callbacks());
     }},
    {"ProbeStream",
     [](const std::string& fileName) {
         probeStream(fileName);
     }},
};

class RealReadErrorTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(RealReadErrorTest, ReadErrorShowsTheSystemsNumber) {
    // The lambda needs no capture because GetParam() is a static member function.
    const auto error = ioErrorOf([] { GetParam().read("/proc/self/mem"); });

    // Stops here when nothing was thrown, since the lines below dereference the optional.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), EIO);
    // Code 5 would also fit a refused access, so this text is what proves that the number was
    // passed on as the system's own.
    EXPECT_STREQ(error->what(), "E/A-Fehler 5");
}

INSTANTIATE_TEST_SUITE_P(Readers, RealReadErrorTest, ::testing::ValuesIn(ReaderCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct SentenceCase {
    const char* name;
    const char* message;
    const char* sentence;
};

// The last byte decides: a full stop is added only if that byte is greater than '.', 0x2E. '/' is
// 0x2F and gets one; '!' (0x21), ')' (0x29) and '.' itself do not. In UTF-8 "ö" ends in 0xB6,
// which counts as greater only when compared as unsigned; as a signed char it would be negative.
// An empty message has no last byte and stays empty.
const SentenceCase SentenceCases[] = {
    {"Letter", "Datei nicht gefunden", "Datei nicht gefunden."},
    {"Digit", "E/A-Fehler 32", "E/A-Fehler 32."},
    {"UmlautAtTheEnd", "Zu viele geöffnete Dateien bö", "Zu viele geöffnete Dateien bö."},
    {"FullStop", "Schon ein Satz.", "Schon ein Satz."},
    {"ExclamationMark", "Achtung!", "Achtung!"},
    {"ClosingParenthesis", "Fehler (intern)", "Fehler (intern)"},
    {"Slash", "E/A", "E/A."},
    {"Empty", "", ""},
};

class SentenceTest : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(SentenceTest, FullStopOnlyAfterCharactersSortingAfterIt) {
    EXPECT_EQ(asSentence(GetParam().message), GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(Messages, SentenceTest, ::testing::ValuesIn(SentenceCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
