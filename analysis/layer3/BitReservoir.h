#pragma once

#include "analysis/format/Layer3SideInfo.h"

namespace mpeg {

// Follows the Layer III bit reservoir through a stream, frame by frame, as a decoder keeps it:
// the main-data bytes after the end of the last frame's audio data, which the next frame's
// main_data_begin may reach back into. A frame whose main_data_begin reaches back further than
// that underflows: its audio data would begin in bytes that are not there (the stream was cut or
// spliced before it). Each step also tells the unused bytes of the frame before (its ancillary
// data and stuffing: what lies between the end of its audio data and the start of the next
// frame's).
//
// The reservoir holds only frames' main data: an info frame adds nothing (its main data holds
// the tags), junk that a decoder skips adds nothing and takes nothing away, and reset() empties
// it where the frames before can no longer be reached (a cut, another stream).
class BitReservoir {
public:
    struct Step {
        int reservoir = 0;      // bytes before the frame that main_data_begin can reach
        bool underflow = false; // main_data_begin reaches back further than the reservoir holds
        int previousUnused = 0; // the unused bytes of the frame before, when there was one
    };

    // A frame of the stream with `info` as side information and `space` bytes of its own main
    // data; `maxReach` is the farthest main_data_begin can reach in the stream.
    Step add(const Layer3SideInfo& info, int space, int maxReach);

    // The unused bytes of the last frame added, when it is the last of its stream.
    int lastUnused() const { return carry_; }

    void reset() {
        carry_ = 0;
        stored_ = 0;
    }

private:
    // More than main_data_begin can ever reach: the count need not grow beyond it.
    static constexpr int MaxStored = 1 << 16;

    int carry_ = 0;  // main-data bytes after the last frame's audio data
    int stored_ = 0; // main-data bytes of the frames since the reservoir began, up to MaxStored
};

} // namespace mpeg
