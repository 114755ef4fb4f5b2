#include "analysis/BitReservoir.h"

#include <algorithm>
#include <utility>

namespace mpeg {

BitReservoir::Step BitReservoir::add(const Layer3SideInfo& info, int space, int maxReach) {
    Step step;
    step.reservoir = std::min(carry_, maxReach);
    step.underflow = info.mainDataBegin > carry_;
    step.previous = std::exchange(any_, true);
    // The frame's data starts main_data_begin bytes before its own main data; what lay between
    // the end of the frame before's data and there was not used by any frame.
    step.previousUnused = std::max(carry_ - info.mainDataBegin, 0);
    // Its data ends main_data_begin + space - used bytes before the end of its own main data. A
    // frame whose data runs past its own end is broken: nothing is left then.
    carry_ = std::max(info.mainDataBegin + space - info.mainDataBytes(), 0);
    return step;
}

} // namespace mpeg
