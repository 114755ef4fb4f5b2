#pragma once

#include "analysis/format/HeaderLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mpeg {

// A Xing tag's table of contents: for each percent of the playing time, where in the stream it
// begins, in 256ths of the stream's bytes.
using SeekTable = std::array<std::uint8_t, 100>;

// Writes `value` as `size` bytes, most significant first, at `at` (which the caller has made
// sure lies inside `bytes`).
void putBigEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value, std::size_t size);

// An empty Layer III frame that holds a Xing tag with the frame count, the byte count and the seek
// table of a VBR stream, as encoders write one before its audio: the header of the stream's first
// audio frame (`audioHeader`) with the smallest bitrate whose frame holds the tag and the 36 bytes
// of a LAME tag after it (left zero: no LAME tag is made up), no CRC, no
// padding, no private bit and the stream's channel mode; side information all zero, so that a
// decoder plays it as silence. Empty when no bitrate gives a frame that long.
std::vector<std::uint8_t> makeXingFrame(std::uint32_t audioHeader, ChannelMode mode, std::uint32_t frames,
                                        std::uint32_t bytes, const SeekTable& toc);

} // namespace mpeg
