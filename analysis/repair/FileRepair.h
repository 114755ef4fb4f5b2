#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/repair/RepairPlan.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/StreamInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace mpeg {

class ByteSink;
class CopySink;
class InputFile;
class RepairSurvey;

// The steps of a repair, for every front end, in this order: the original is walked and the
// repair planned (planFileRepair); the copy is written somewhere that is not yet its place,
// flushed, walked again and held against the plan (writeAndProveCopy, or writeRepairedCopy and
// proveRepair one after the other); only then does it take its place, which is the front end's to
// do.

// A repair maps every range of the file, up to this many: a file that breaks its chain of
// frames more often than that is not mended.
inline constexpr std::size_t RepairMapRanges = std::size_t{1} << 20;

// What the first walk of a repair found, and its plan.
struct RepairStart {
    StreamInfo stream;
    StreamCheck check;
    FileMap map{RepairMapRanges};
    RepairPlan plan;
};

// Walks the open file from its start with the check (and `deep`, as --deep; `digest`, as
// --digest: the stream's audio digest, which the copy's must then be), the whole map and what the
// plan needs besides, and plans its repair. Nothing when a stop request cut the walk short.
// Failures throw IoError.
std::optional<RepairStart> planFileRepair(InputFile& file, bool deep, const std::stop_token& stop,
                                          bool digest = false);

// A walk that a front end made for itself with the check, the map and a RepairSurvey beside it.
struct WalkedFile {
    const StreamInfo& stream;
    const StreamCheck& check;
    const FileMap& map;
    const RepairSurvey& survey;
};

// The plan from such a walk of the open file, where its map holds every range (the plan's
// ground); a file with more ranges than that map kept is walked once more, as above.
std::optional<RepairStart> planFileRepair(InputFile& file, const WalkedFile& walked, bool deep,
                                          const std::stop_token& stop);

// Writes the copy that `plan` describes: the original's bytes read from `source`, piece by piece,
// into `sink`. False when a stop request came first (the copy is then incomplete); failures throw
// IoError.
bool writeRepairedCopy(InputFile& source, const RepairPlan& plan, ByteSink& sink,
                       const std::stop_token& stop);

// The second walk, of the copy, held against the plan.
struct RepairProof {
    // What did not come out as planned: the second witness found audio in what the plan drops
    // (DecoderWitness.h: nothing is then written), or the copy's size, its audio frames, its
    // tags, or its findings (the walk read the copy otherwise than the plan foresaw: the bytes
    // may be sound, but the copy is turned down all the same).
    enum class Fault { None, Stopped, Witness, Size, Audio, Tags, Findings };
    bool holds = false;
    Fault fault = Fault::None;
    std::string failure; // why it does not, in English
    StreamInfo stream;   // what the copy's walk found, with its audio digest
    StreamCheck check;
};

// First asks the second witness, libmpg123, whether what the plan drops from `original` holds audio
// (DecoderWitness.h: then a proof that does not hold, Fault::Witness, saying what it found), then
// walks the copy as the original was walked and checks that it is what the plan promised: its size;
// its audio frames byte for byte (the runs of frames where the plan put them, held against the
// original's on the read pool's threads beside the walk: read and compared, or, where the
// original's walk took the audio digest, the copy's SHA-256 against it, which is then the copy's
// digest); every tag of the original, byte for byte, in the same order and no other; and its
// findings, which are the warnings and errors the plan left (those it repaired are gone, and none
// is new) and no info finding the original did not have. `original` is read again for the tags'
// bytes and the audio. A stop request gives a proof that does not hold.
RepairProof proveRepair(InputFile& copy, InputFile& original, const RepairStart& start, bool deep,
                        const std::stop_token& stop);

// The witness, writeRepairedCopy, CopySink::finish with `mode` and proveRepair in one, in less
// time: where the witness refuses, nothing is written; both
// files' audio is digested while the copy is written, the copy's a piece behind the writing, so
// that the walk of the copy is all that is left after the flush. A stop request gives a proof
// that does not hold (Fault::Stopped); failures to write or read throw IoError.
// `progress`, where given, hears how many bytes of the copy are written, now and then.
RepairProof writeAndProveCopy(InputFile& source, const RepairStart& start, CopySink& copy, unsigned mode,
                              bool deep, const std::stop_token& stop,
                              const std::function<void(std::int64_t)>& progress = {});

} // namespace mpeg
