#include "InfoFrame.h"

namespace mpeg {

// Not written yet: finds nothing.
InfoFrameTags parseInfoFrame(std::span<const std::uint8_t> /*frame*/, const FrameSpec& /*spec*/) {
    return {};
}

} // namespace mpeg
