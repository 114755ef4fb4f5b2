#pragma once

#include "analysis/format/FrameShape.h"

#include <cstdint>
#include <optional>
#include <span>

namespace mpeg {

// Whether a protected Layer I or Layer II frame carries the right CRC. The check covers header
// bytes 2 and 3 and the first fields of the audio data after the CRC word, those a decoder needs
// to find its way through the rest of the frame:
// - Layer I: the bit allocation, 4 bits per subband and channel;
// - Layer II: the bit allocation (nbal bits per subband and channel, nbal and the number of coded
//   subbands from the allocation table that sampling rate and bitrate per channel choose) and
//   the scale factor selection information, 2 bits per subband and channel allocated any bits.
// In joint stereo the subbands from the bound that mode_extension sets (4, 8, 12, 16) on carry one
// allocation for both channels.
//
// `frame` begins with the header and holds the whole frame (for free format, the distance to the
// next header, which tells its bitrate). Nothing when the frame has no CRC, is Layer III, or ends
// before the protected bits do.
std::optional<bool> layer12CrcMatches(std::span<const std::uint8_t> frame, const FrameShape& shape);

// The number of subbands whose allocation a Layer II frame codes (sblimit): 8 or 12 at the lowest
// bitrates per channel, 27 or 30 above, 30 at the lower sampling rates of MPEG 2 and 2.5.
// `length` is the frame's length in bytes, which gives the bitrate of a free-format frame.
int layer2Subbands(const FrameShape& shape, int length);

} // namespace mpeg
