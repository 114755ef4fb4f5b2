#pragma once

#include "analysis/io/IoError.h"
#include "analysis/io/TemporaryFile.h"
#include "analysis/repair/FileRepair.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace mpeg {

class InputFile;

// Where a repaired copy goes, and what may stand there.
struct RepairTarget {
    enum class Place {
        NewName,    // a name that nothing has yet: an existing one fails with EEXIST, now and at the end
        AgreedName, // a name whose file the user agreed to replace, but never the original itself
        InPlace,    // the original's own name: a regular file only, replaced in one step
    };
    Place place = Place::NewName;
    std::string name;
    // In place: a further name given to the original's bytes before the copy takes its name
    // ("NAME.orig"), which must not exist yet.
    std::optional<std::string> backup;
    // In place: the copy takes the original's access and modification times too.
    bool keepTimes = false;
};

// What came of a repaired copy.
struct RepairCommit {
    enum class Result {
        Written,        // proven and named
        Stopped,        // a stop request came first
        NotRegularFile, // in place: the original is a link or not a file at all
        SameAsOriginal, // the agreed name has come to stand for the original itself
        NotProven,      // the copy is not what the plan promised (proof.failure says how)
        BackupFailed,   // the backup name could not be given (`error`)
        WriteFailed,    // the copy could not be written or named (`error`)
        // In place:
        Changed,        // the original changed (was written to, replaced) while it was repaired
        NotReplaceable, // its folder is sticky, and the original is another user's
        NotTakenOver,   // the copy could not be given what the original is to its users (`takeOver`)
        ReplaceFailed,  // the copy could not take the original's name (`error`; `backupLeft`)
    };
    Result result = Result::Stopped;
    RepairProof proof;
    std::optional<IoError> error;
    std::string target; // the copy's name
    std::string folder; // the folder it is written into
    std::optional<std::string> backup;
    std::optional<TakeOverFault> takeOver;
    bool backupLeft = false; // the backup name stays: the system refused to take it away again

    bool written() const { return result == Result::Written; }
};

// The steps of a repair after its plan (planFileRepair), for every front end: the copy is written
// into a file of the target's folder that has no name yet, flushed with the original's permission
// bits, walked again and held against the plan (writeAndProveCopy); only then does it take its
// name (and the original its backup name first). In place, the original must still be as it was
// when `source` was opened, and under its name, and a sticky folder must let this user replace it;
// the copy then takes on what the original is to its users (TemporaryFile::takeOver) before it
// takes its name. Whatever fails, and a stop, leaves no file
// behind and the original as it was. `sourceName` is the original's name, `source` the open
// original. Failures to write, to name and to read come back in the outcome, not as exceptions.
// `progress`, where given, hears how many bytes of the copy are written, now and then. `turn`,
// where given, is asked once the copy is proven, before anything is named: it may wait (a batch
// names its copies in the order of its files), and false stops the repair there.
RepairCommit commitRepair(InputFile& source, const std::string& sourceName, const RepairStart& start,
                          const RepairTarget& target, bool deep, const std::stop_token& stop,
                          const std::function<void(std::int64_t)>& progress = {},
                          const std::function<bool()>& turn = {});

} // namespace mpeg
