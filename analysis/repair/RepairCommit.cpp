#include "analysis/repair/RepairCommit.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/TemporaryFile.h"

#include <cerrno>

namespace mpeg {

namespace {

using Place = RepairTarget::Place;
using Result = RepairCommit::Result;

// Gives the proven copy its name, and the original its backup name first; the backup goes again
// when the copy cannot be named.
Result name(TemporaryFile& copy, const std::string& sourceName, const RepairTarget& target,
            std::optional<IoError>& error) {
    if (target.backup) {
        try {
            addName(sourceName, *target.backup);
        } catch (const IoError& failure) {
            error = failure;
            return Result::BackupFailed;
        }
    }
    try {
        copy.commit(target.name, target.place != Place::NewName);
    } catch (...) {
        if (target.backup)
            removeName(*target.backup);
        throw;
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
            outcome.result = name(copy, sourceName, target, outcome.error);
        }
    } catch (const IoError& failure) {
        outcome.result = Result::WriteFailed;
        outcome.error = failure;
    }
    return outcome;
}

} // namespace mpeg
