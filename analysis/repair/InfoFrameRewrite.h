#pragma once

#include "analysis/repair/RepairSurvey.h"
#include "analysis/repair/RepairedStream.h"
#include "analysis/wording/Sentence.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mpeg {

// What the info frame says of the stream, checked against the stream as repaired, and its bytes
// where they are rewritten.
struct InfoFrameRewrite {
    // The frame's new bytes, of its old length; nothing when every field already fits.
    std::optional<std::vector<std::uint8_t>> bytes;
    // Why, and what changed: the rewrite-info-frame action's reason.
    Sentence reason;
    bool musicCrcRetaken = false;
    bool tagCrcRestored = false;   // the rewrite makes a failing LAME tag CRC hold again
    bool musicCrcRevealed = false; // and its music CRC, which then counts, fails
    // Why a failing music CRC stays as it is, where it does.
    std::optional<Sentence> musicCrcKept;
};

// What the repair knows of the original's audio beside the info frame.
struct OriginalAudio {
    // The music CRC that the original's audio frames give (the walk's), when it was taken.
    std::optional<std::uint16_t> musicCrc;
    // The cut-short last frame is dropped.
    bool cutFrameDropped = false;
    // The audio frames the original's walk found.
    std::int64_t frames = 0;
};

// The info frame's counts, seek table and LAME music length are rewritten where they disagree
// with the repaired stream; the LAME tag's CRC is taken anew over what changed. Its music CRC is
// taken anew only where frames were lost, which leaves nothing to compare it with: where the
// frames are all there and it fails, the audio bytes changed, and it stays to say so.
InfoFrameRewrite rewriteInfoFrame(const RepairSurvey::InfoFrame& frame, const RepairedStream& stream,
                                  const OriginalAudio& original);

} // namespace mpeg
