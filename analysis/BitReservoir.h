#pragma once

#include "analysis/Layer3SideInfo.h"

namespace mpeg {

// Follows the Layer III bit reservoir through a stream, frame by frame: how many bytes of main
// data the frames before a frame left behind their own audio data, whether the frame's
// main_data_begin reaches back further than that (its audio data would begin in bytes that are
// not there: the stream was cut or spliced before it), and the unused bytes of each frame (its
// ancillary data and stuffing: what lies between the end of its audio data and the start of the
// next frame's, or for the last frame, the rest of the main data).
//
// The unused bytes of a frame are known only when the next frame's main_data_begin is, so each
// call to add() tells those of the frame before.
class BitReservoir {
public:
    struct Step {
        int reservoir = 0;      // bytes before the frame that main_data_begin can reach
        bool underflow = false; // main_data_begin reaches back further than the reservoir holds
        bool previous = false;  // there was a frame before, and
        int previousUnused = 0; // these are its unused bytes
    };

    // A frame of the stream with `info` as side information and `space` bytes of its own main
    // data; `maxReach` is the farthest main_data_begin can reach in the stream.
    Step add(const Layer3SideInfo& info, int space, int maxReach);

    // The unused bytes of the last frame added, when it is the last of its stream.
    int lastUnused() const { return carry_; }

    // Whether a frame has been added since the start.
    bool any() const { return any_; }

private:
    int carry_ = 0; // main-data bytes after the last frame's audio data
    bool any_ = false;
};

} // namespace mpeg
