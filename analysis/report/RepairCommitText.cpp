/*
 * Puts into words why a repaired copy was not written. notWrittenText() chooses a wording by the
 * outcome's result and fills in the names, which nameIn() has made fit for the language. Results
 * that carry a system error also go through withMessage(), which joins the meaning and the
 * system's message in the order each language wants. A plain write failure is handed on to
 * writeFailureText(), which can also be called by itself and finds the meaning in a table.
 */
#include "analysis/report/RepairCommitText.h"

#include "analysis/report/PrintableName.h"
#include "analysis/report/ReportText.h"
#include "analysis/wording/Sentence.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace mpeg {

namespace {

// A failure to write a new file, by the system's number or by the situation of IoError it is, and
// its meaning in both languages: English with the folder or the name it concerns ({folder},
// {target}), German where the system's message alone does not say it (empty: the message alone).
struct WriteFailure {
    // An IoError::Cause where `situation` is true, otherwise an errno value. The two sets of
    // numbers overlap, so this says nothing without the flag.
    int error;
    bool situation;
    // cppcheck-suppress unusedStructMember ; read through the row found in meaningOf
    Wording meaning;
};

// Searched from the top, and the first match counts. A further row needs the array's size raised
// with it.
constexpr std::array<WriteFailure, 8> WriteFailures{{
    {IoError::AccessDenied, true, {"no permission to write into {folder}", ""}},
    {IoError::FileNotFound, true, {"there is no folder {folder}", ""}},
    {IoError::PathNotFound, true, {"there is no folder {folder}", ""}},
    {EEXIST,
     false,
     {"{target} exists already, and is never replaced",
      "eine Datei dieses Namens ist inzwischen entstanden"}},
    {ENOSPC, false, {"the disk is full", "auf dem Datenträger ist kein Platz mehr"}},
    {EDQUOT, false, {"the disk quota is used up", "das Speicherkontingent ist erschöpft"}},
    {EFBIG,
     false,
     {"the copy would pass the largest file the process may write",
      "die Datei würde größer, als das System dem Programm erlaubt"}},
    {EROFS, false, {"the file system is read-only", "das Dateisystem lässt sich nur lesen"}},
}};

// Any other failure.
constexpr Wording OtherWriteFailure{"writing into {folder} failed", ""};

// The reference may be kept: it leads to a row of the table or to OtherWriteFailure, and both live
// as long as the program.
const Wording& meaningOf(const IoError& error) {
    // A situation's number may be the system's for something else (EIO is 5, as AccessDenied).
    const bool systemError = !error.is(static_cast<IoError::Cause>(error.code()));
    // A situation row asks is() alone. An errno row is compared only when the code is none of
    // IoError's own situations, so that a situation's number is not read as the errno of the same
    // value.
    const auto found = std::find_if(WriteFailures.begin(), WriteFailures.end(), [&](const WriteFailure& row) {
        return row.situation ? error.is(static_cast<IoError::Cause>(row.error))
                             : systemError && error.code() == row.error;
    });
    return found != WriteFailures.end() ? found->meaning : OtherWriteFailure;
}

// The backup's failures, and the copy's that are no system error.
constexpr Wording BackupTaken{"the backup {backup} exists already, and is never replaced",
                              "die Sicherung {backup} gibt es schon, und sie wird nie ersetzt"};
constexpr Wording BackupFailed{"the backup {backup} could not be made",
                               "die Sicherung {backup} ließ sich nicht anlegen"};
// A German text that stands alone is a whole sentence with its full stop, as here. One that
// withMessage() joins to the system's message carries none, because it becomes the second half of
// a sentence.
constexpr Wording NotRegularFile{"only a regular file, not a link or anything else, is replaced",
                                 "Ersetzt wird nur eine gewöhnliche Datei, kein Verweis und nichts anderes."};
constexpr Wording SameAsOriginal{"the name chosen stands for the original itself",
                                 "Der gewählte Name steht für die geöffnete Datei."};
// The German has no full stop because the failure put in at its end may bring one;
// notWrittenText() adds it where it is missing.
constexpr Wording NotProven{"the copy did not come out as planned: {failure}",
                            "Die Kopie ist nicht, was der Plan verspricht: {failure}"};
constexpr Wording Stopped{"stopped", "Angehalten."};
constexpr Wording Changed{"{target} changed while it was repaired (it was written to, or another file took "
                          "its name), and is left as "
                          "it is",
                          "{target} hat sich während der Reparatur geändert (es wurde hineingeschrieben, "
                          "oder eine andere Datei trägt "
                          "jetzt den Namen) und bleibt, wie es ist."};
constexpr Wording NotReplaceable{"the folder {folder} lets only a file's owner replace it (its sticky bit is "
                                 "set), and {target} is another "
                                 "user's",
                                 "Der Ordner {folder} lässt nur den Besitzer eine Datei ersetzen (sein "
                                 "Sticky-Bit ist gesetzt), und {target} "
                                 "gehört einem anderen Benutzer."};
// What the copy could not take on from the original, by TakeOverFault::Part.
constexpr std::array<Wording, 4> NotTakenOver{{
    {"the copy could not be given the owner and group of {target} (only root gives a file to another user, "
     "or to "
     "a group the user is not in)",
     "die Kopie ließ sich nicht dem Besitzer und der Gruppe von {target} geben (nur root gibt eine Datei "
     "einem "
     "anderen Benutzer oder einer fremden Gruppe)"},
    {"the copy could not be given the permissions of {target}",
     "die Kopie ließ sich nicht mit den Zugriffsrechten von {target} versehen"},
    {"the copy could not be given {attribute?the extended attribute {attribute}}{attribute!the extended "
     "attributes} of {target}",
     "die Kopie ließ sich nicht mit {attribute?dem erweiterten Attribut {attribute}}{attribute!den "
     "erweiterten "
     "Attributen} von {target} versehen"},
    {"the copy could not be given the times of {target}",
     "die Kopie ließ sich nicht mit den Zeiten von {target} versehen"},
}};
constexpr Wording ReplaceFailed{"{target} could not be replaced by its copy{backup?, and the backup {backup} "
                                "could not be taken away again}",
                                "{target} ließ sich nicht durch die Kopie ersetzen{backup?, und die "
                                "Sicherung {backup} ließ sich nicht wieder "
                                "entfernen}"};
// The second witness of what the plan drops found audio there: nothing was written.
constexpr Wording WitnessRefuses{"the plan would drop audio: {failure}",
                                 "Der Plan ließe Audio weg: {failure}"};

// A name with a line break comes out with a visible \n in English; in German it keeps its bytes
// and gets quotation marks.
std::string nameIn(const std::string& name, Language language) {
    return language == Language::English ? printableName(name) : "„" + name + "“";
}

// The meaning first and the system's message after it, in English; in German the message first
// and the meaning after it, as one sentence.
std::string withMessage(const Sentence& meaning, const IoError& error, Language language) {
    // Gives "the disk is full: " and then the system's message.
    if (language == Language::English)
        return meaning.in(language) + ": " + failureText(error);
    const std::string words = meaning.in(language);
    // An empty meaning would leave a colon with nothing after it, so the system's message then
    // stands alone.
    return words.empty() ? failureText(error) : asSentence(std::string(error.what()) + ": " + words);
}

} // namespace

std::string writeFailureText(const IoError& error, const std::string& folder, const std::string& target,
                             Language language) {
    Sentence meaning(meaningOf(error));
    // Both names are set whatever the meaning is. A wording without {folder} or {target}, such as
    // the one for a full disk, does not show them.
    meaning.text("folder", nameIn(folder, language)).text("target", nameIn(target, language));
    return withMessage(meaning, error, language);
}

// An empty text means that the copy was written. outcome.error must be set for BackupFailed,
// WriteFailed and ReplaceFailed, and outcome.takeOver for NotTakenOver, since both are read here
// without a test.
std::string notWrittenText(const RepairCommit& outcome, Language language) {
    using Result = RepairCommit::Result;
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // result that has no case here.
    switch (outcome.result) {
    case Result::Written:
        return {};
    case Result::Stopped:
        return Sentence(Stopped).in(language);
    case Result::NotRegularFile:
        return Sentence(NotRegularFile).in(language);
    case Result::SameAsOriginal:
        return Sentence(SameAsOriginal).in(language);
    case Result::NotProven: {
        // The proof's reason may end in a figure in brackets: a full stop all the same in German.
        const Wording& why = outcome.proof.fault == RepairProof::Fault::Witness ? WitnessRefuses : NotProven;
        const std::string text = Sentence(why).text("failure", outcome.proof.failure).in(language);
        // A reason that ends in a full stop keeps just that one, and English text gets none added.
        return language == Language::German && !text.ends_with('.') ? text + '.' : text;
    }
    case Result::BackupFailed: {
        // A backup that is already there has a wording of its own, since it is left alone on
        // purpose and not for want of space or permission.
        Sentence meaning(outcome.error->code() == EEXIST ? BackupTaken : BackupFailed);
        meaning.text("backup", nameIn(outcome.backup.value_or(std::string()), language));
        return withMessage(meaning, *outcome.error, language);
    }
    case Result::WriteFailed:
        // The names go on as they are: writeFailureText() calls nameIn() itself, and a second pass
        // would double the escapes or the quotation marks.
        return writeFailureText(*outcome.error, outcome.folder, outcome.target, language);
    case Result::Changed:
        return Sentence(Changed).text("target", nameIn(outcome.target, language)).in(language);
    case Result::NotReplaceable:
        return Sentence(NotReplaceable)
            .text("folder", nameIn(outcome.folder, language))
            .text("target", nameIn(outcome.target, language))
            .in(language);
    case Result::NotTakenOver: {
        const TakeOverFault& fault = *outcome.takeOver;
        // The part's number is the index of its row, so the rows must stay in the order of
        // TakeOverFault::Part, with one for each of its values.
        Sentence meaning(NotTakenOver[static_cast<std::size_t>(fault.part)]);
        meaning.text("target", nameIn(outcome.target, language));
        // With no attribute named the slot stays unfilled, and the wording takes its
        // {attribute!...} half, which speaks of the extended attributes in general.
        if (!fault.attribute.empty())
            meaning.text("attribute", nameIn(fault.attribute, language));
        return withMessage(meaning, fault.error, language);
    }
    case Result::ReplaceFailed: {
        Sentence meaning(ReplaceFailed);
        meaning.text("target", nameIn(outcome.target, language));
        // Filling this slot is what brings in the words about a backup that could not be taken
        // away, so it stays unfilled when none was left behind.
        if (outcome.backupLeft)
            meaning.text("backup", nameIn(outcome.backup.value_or(std::string()), language));
        return withMessage(meaning, *outcome.error, language);
    }
    }
    // Each case above returns, so this is reached only by a value that is none of the listed
    // results.
    return {};
}

} // namespace mpeg
