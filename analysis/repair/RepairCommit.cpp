#include "analysis/repair/RepairCommit.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/TemporaryFile.h"

#include <cerrno>

namespace mpeg {

namespace {

using Place = RepairTarget::Place;
using Result = RepairCommit::Result;

// Whether the original was written to, or replaced by another file under its name, since it was
// opened: a copy of the bytes as they were would undo what was done.
bool changedSinceOpened(const InputFile& source, const std::string& sourceName) {
    return source.status() != source.statusAtOpen() || statusOfName(sourceName) != source.statusAtOpen();
}

// In place: whether the original may be replaced by the copy, which then takes on what the
// original is to its users.
Result readyToReplace(TemporaryFile& copy, InputFile& source, const std::string& sourceName,
                      const RepairTarget& target, RepairCommit& outcome) {
    if (changedSinceOpened(source, sourceName))
        return Result::Changed;
    if (!stickyFolderAllowsReplacing(sourceName))
        return Result::NotReplaceable;
    outcome.takeOver = copy.takeOver(source, target.keepTimes);
    return outcome.takeOver ? Result::NotTakenOver : Result::Written;
}

// Gives the proven copy its name, and the original its backup name first; the backup goes again
// when the copy cannot be named.
Result name(TemporaryFile& copy, InputFile& source, const std::string& sourceName, const RepairTarget& target,
            RepairCommit& outcome) {
    if (target.place == Place::InPlace) {
        const Result ready = readyToReplace(copy, source, sourceName, target, outcome);
        if (ready != Result::Written)
            return ready;
    }
    if (target.backup) {
        try {
            addName(sourceName, *target.backup);
        } catch (const IoError& failure) {
            outcome.error = failure;
            return Result::BackupFailed;
        }
    }
    try {
        copy.commit(target.name, target.place != Place::NewName);
    } catch (const IoError& failure) {
        const bool backupLeft = target.backup && !removeName(*target.backup);
        if (target.place != Place::InPlace)
            throw;
        outcome.error = failure;
        outcome.backupLeft = backupLeft;
        return Result::ReplaceFailed;
    }
    return Result::Written;
}

} // namespace

RepairCommit commitRepair(InputFile& source, const std::string& sourceName, const RepairStart& start,
                          const RepairTarget& target, bool deep, const std::stop_token& stop,
                          const std::function<void(std::int64_t)>& progress,
                          const std::function<bool()>& turn) {
    RepairCommit outcome;
    outcome.target = target.name;
    outcome.folder = folderOf(target.name);
    outcome.backup = target.backup;
    try {
        if (target.place == Place::InPlace && !isRegularFile(sourceName)) {
            outcome.result = Result::NotRegularFile;
            return outcome;
        }
        // A name that is taken fails now, not after the work; the commit checks again.
        if (target.place == Place::NewName && nameExists(target.name))
            throw IoError::fromErrno(EEXIST);
        TemporaryFile copy = TemporaryFile::toBecome(target.name);
        outcome.proof = writeAndProveCopy(source, start, copy, source.mode(), deep, stop, progress);
        if (stop.stop_requested() || (outcome.proof.holds && turn && !turn())) {
            outcome.result = Result::Stopped;
        } else if (!outcome.proof.holds) {
            outcome.result = Result::NotProven;
        } else if (target.place == Place::AgreedName && sameFile(sourceName, target.name)) {
            // The name was checked when it was chosen; one that has come to stand for the
            // original since is refused here.
            outcome.result = Result::SameAsOriginal;
        } else {
            outcome.result = name(copy, source, sourceName, target, outcome);
        }
    } catch (const IoError& failure) {
        outcome.result = Result::WriteFailed;
        outcome.error = failure;
    }
    // A copy that failed, or did not come out as planned, because the original changed under it
    // (a file cut shorter, another byte read the second time) is said to be of a changed file.
    if (target.place == Place::InPlace &&
        (outcome.result == Result::WriteFailed || outcome.result == Result::NotProven) &&
        changedSinceOpened(source, sourceName))
        outcome.result = Result::Changed;
    return outcome;
}

} // namespace mpeg
