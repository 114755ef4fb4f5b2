// Why a repaired copy was not written, in the words of each front end: the command line's English
// and the window's German, from the one table of what a failure to write means.

#include "analysis/report/RepairCommitText.h"

#include "tests/analysis/CaseName.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

using namespace mpeg;

namespace {

// Checks the wording for a repaired copy that could not be written, at two levels.
// writeFailureText is run over a table of errno values, with folder and target fixed;
// notWrittenText gets a whole RepairCommit, and the step it stopped at decides which sentence
// comes out. The helper failed() fills in the same paths and proof text whatever the result, so
// the tests also show which of them a sentence leaves out.
struct FailureCase {
    const char* name;
    IoError error;
    std::string english;
    std::string german;
};

// The numbers in the strings are Linux errno values, such as 28 for ENOSPC and 122 for EDQUOT, so
// the rows hold only where errno has them. The English sentences end in the error's own message,
// which stays German.
const FailureCase FailureCases[] = {
    {"access_denied", IoError::fromErrno(EACCES), "no permission to write into out: Dateizugriff verweigert.",
     "Dateizugriff verweigert."},
    // EIO is 5 on Linux, the number of the situation above: a system error all the same.
    {"io_error", IoError::fromErrno(EIO), "writing into out failed: E/A-Fehler 5.", "E/A-Fehler 5."},
    {"no_folder", IoError::fromErrno(ENOENT), "there is no folder out: Datei nicht gefunden.",
     "Datei nicht gefunden."},
    {"disk_full", IoError::fromErrno(ENOSPC), "the disk is full: E/A-Fehler 28.",
     "E/A-Fehler 28: auf dem Datenträger ist kein Platz mehr."},
    {"quota", IoError::fromErrno(EDQUOT), "the disk quota is used up: E/A-Fehler 122.",
     "E/A-Fehler 122: das Speicherkontingent ist erschöpft."},
    {"too_large", IoError::fromErrno(EFBIG),
     "the copy would pass the largest file the process may write: E/A-Fehler 27.",
     "E/A-Fehler 27: die Datei würde größer, als das System dem Programm erlaubt."},
    {"read_only", IoError::fromErrno(EROFS), "the file system is read-only: E/A-Fehler 30.",
     "E/A-Fehler 30: das Dateisystem lässt sich nur lesen."},
    {"name_taken", IoError::fromErrno(EEXIST),
     "out/a.mp3 exists already, and is never replaced: E/A-Fehler 17.",
     "E/A-Fehler 17: eine Datei dieses Namens ist inzwischen entstanden."},
    // ENETDOWN is 100 on Linux, the number of a read past the end.
    {"other", IoError::fromErrno(ENETDOWN), "writing into out failed: E/A-Fehler 100.", "E/A-Fehler 100."},
};

class WriteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailureTest, SaysWhatTheFailureMeansInEitherLanguage) {
    const FailureCase& c = GetParam();
    EXPECT_EQ(writeFailureText(c.error, "out", "out/a.mp3", Language::English), c.english);
    EXPECT_EQ(writeFailureText(c.error, "out", "out/a.mp3", Language::German), c.german);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFailureTest, ::testing::ValuesIn(FailureCases), caseName<FailureCase>);

// The error is optional because a copy that is not proven is explained by its proof text instead.
RepairCommit failed(RepairCommit::Result result, std::optional<IoError> error = std::nullopt) {
    RepairCommit commit;
    commit.result = result;
    commit.error = std::move(error);
    commit.target = "out/a.mp3";
    commit.folder = "out";
    // The control character shows how each language treats names: the English text spells it out
    // as \x1b, the German one keeps the byte itself.
    commit.backup = "out/a\x1b.mp3.orig";
    commit.proof.failure = "the copy has 5 bytes, the plan 6";
    return commit;
}

TEST(NotWrittenText, NamesTheStepThatFailed) {
    using Result = RepairCommit::Result;
    const RepairCommit taken = failed(Result::BackupFailed, IoError::fromErrno(EEXIST));
    EXPECT_EQ(notWrittenText(taken, Language::English),
              "the backup out/a\\x1b.mp3.orig exists already, and is never replaced: E/A-Fehler 17.");
    EXPECT_EQ(notWrittenText(taken, Language::German),
              "E/A-Fehler 17: die Sicherung „out/a\x1b.mp3.orig“ gibt es schon, und sie wird nie ersetzt.");
    // Any cause but a name already taken gets the general sentence about the backup, not the
    // table's "no permission to write into".
    EXPECT_EQ(notWrittenText(failed(Result::BackupFailed, IoError::fromErrno(EACCES)), Language::English),
              "the backup out/a\\x1b.mp3.orig could not be made: Dateizugriff verweigert.");
    EXPECT_EQ(notWrittenText(failed(Result::NotProven), Language::English),
              "the copy did not come out as planned: the copy has 5 bytes, the plan 6");
    // The proof's text is passed on untranslated; the German sentence adds a full stop, the
    // English one does not.
    EXPECT_EQ(notWrittenText(failed(Result::NotProven), Language::German),
              "Die Kopie ist nicht, was der Plan verspricht: the copy has 5 bytes, the plan 6.");
    // The result stays NotProven; the fault alone changes the opening words.
    RepairCommit refused = failed(Result::NotProven);
    refused.proof.fault = RepairProof::Fault::Witness;
    refused.proof.failure = "libmpg123 reads 2 frames";
    EXPECT_EQ(notWrittenText(refused, Language::English),
              "the plan would drop audio: libmpg123 reads 2 frames");
    EXPECT_EQ(notWrittenText(refused, Language::German),
              "Der Plan ließe Audio weg: libmpg123 reads 2 frames.");
    // A failed write gives the same words as the disk_full row above.
    EXPECT_EQ(notWrittenText(failed(Result::WriteFailed, IoError::fromErrno(ENOSPC)), Language::English),
              "the disk is full: E/A-Fehler 28.");
    // A written copy has nothing to explain, so the text is empty even though the proof text is
    // filled in.
    EXPECT_EQ(notWrittenText(failed(Result::Written), Language::English), "");
}

} // namespace
