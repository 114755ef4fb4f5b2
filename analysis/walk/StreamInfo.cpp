/*
 * Puts a bitrate mode into words; FreeFormat shares the return after the switch.
 */
#include "analysis/walk/StreamInfo.h"

namespace mpeg {

std::string bitrateModeText(BitrateMode mode) {
    switch (mode) {
    case BitrateMode::Cbr:
        return "CBR";
    case BitrateMode::Vbr:
        return "VBR";
    case BitrateMode::FreeFormat:
        break;
    }
    return "free format";
}

} // namespace mpeg
