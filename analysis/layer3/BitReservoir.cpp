#include "analysis/layer3/BitReservoir.h"

#include <algorithm>

namespace mpeg {

BitReservoir::Step BitReservoir::add(const Layer3SideInfo& info, int space, int maxReach) {
    Step step;
    step.reservoir = std::min(carry_, maxReach);
    step.underflow = info.mainDataBegin > carry_;
    // The frame's data starts main_data_begin bytes before its own main data; what lay between
    // the end of the frame before's data and there was not used by any frame.
    step.previousUnused = std::max(carry_ - info.mainDataBegin, 0);
    // Its data ends main_data_begin + space - used bytes before the end of its own main data. A
    // frame whose data runs past its own end is broken: nothing is left then. Of the bytes after
    // its data only those of the frames since the reservoir began are there: where the frame
    // underflowed, its data may end before them.
    const int left = std::max(info.mainDataBegin + space - info.mainDataBytes(), 0);
    carry_ = std::min(left, stored_ + space);
    stored_ = std::min(stored_ + space, MaxStored);
    return step;
}

} // namespace mpeg
