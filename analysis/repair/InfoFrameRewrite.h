#pragma once

#include "analysis/repair/RepairSurvey.h"
#include "analysis/repair/RepairedStream.h"
#include "analysis/tags/InfoFrame.h"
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
    // The tag's fields as the copy holds them, rewritten or not.
    std::optional<InfoTag> tag;
    // Why a failing music CRC stays as it is, where it does.
    std::optional<Sentence> musicCrcKept;
};

// What the repair knows of the original's audio beside the info frame.
struct OriginalAudio {
    // The music CRC that the original's audio frames give (the walk's), when it was taken.
    std::optional<std::uint16_t> musicCrc;
    // Where the stream holds more audio frames than the info frame counts: the music CRC of the
    // frames it counts, the first ones.
    std::optional<std::uint16_t> countedCrc;
    // The cut-short last frame is dropped.
    bool cutFrameDropped = false;
    // The first audio frames reach back into frames that are not in the file: frames the
    // encoder counted were lost at the start.
    bool startsMidStream = false;
};

// The info frame's counts, seek table and LAME music length are rewritten where they disagree
// with the repaired stream, and the LAME tag's CRC is taken anew over what changed. A VBRI frame
// counts itself among the frames, as Fraunhofer's encoder writes it and readers expect; a Xing
// frame counts the audio frames alone.
//
// Where frames the encoder counted are lost at the end (a cut frame dropped, fewer frames than
// the count), the LAME tag's padding shrinks by their samples, not below 0, so that gapless
// players play every sample of the frames kept; where they are lost at the start (the stream
// starts in the middle), the delay shrinks so. Where frames follow those it counted (a
// concatenation), the padding that ended its stream stands inside the longer one, and is 0.
//
// The music CRC is taken anew where frames were lost, and where frames were added and the CRC of
// the frames the encoder counted is still its own; where the frames it counted are all there and
// their CRC fails, the audio bytes changed, and it stays to say so.
InfoFrameRewrite rewriteInfoFrame(const RepairSurvey::InfoFrame& frame, const RepairedStream& stream,
                                  const OriginalAudio& original);

} // namespace mpeg
