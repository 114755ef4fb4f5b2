#include "analysis/format/HeaderLayout.h"

namespace mpeg {

namespace {

// By layer code: reserved, Layer III, Layer II, Layer I.
constexpr std::array<std::string_view, 4> LayerNames{"unknown", "Layer 3", "Layer 2", "Layer 1"};
constexpr std::array<std::string_view, 4> ModeNames{"Stereo", "Joint-Stereo", "Dual-Channel", "Mono"};

} // namespace

std::string_view layerName(int layerCode) {
    return LayerNames[static_cast<std::size_t>(layerCode & 3)];
}

std::string_view modeName(ChannelMode mode) {
    return ModeNames[static_cast<std::size_t>(mode) & 3];
}

} // namespace mpeg
