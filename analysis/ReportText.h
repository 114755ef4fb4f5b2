#pragma once

#include "analysis/FrameHeader.h"
#include "analysis/StreamInfo.h"

#include <string>
#include <string_view>

namespace mpeg {

// The results as text, the same for every front end (the command line prints it, the window
// copies it): one "Label:  value" line per field, the values aligned.

// "Layer 1", "Layer 2", "Layer 3", as the header shows the layer.
std::string layerText(int layer);

// "Label:" padded with blanks to `width` characters (at least one blank), the value, a line
// break.
std::string labelledLine(std::string_view label, std::string_view value, std::size_t width);

// The file's name, the thirteen header fields under the window's labels and the bitrate index:
//
//   File:          a.mp3
//   Sync Word:     Sync ok
//   ...
//   Deemphasis:    None
//   Bitrate Index: 9
std::string headerReport(const std::string& fileName, const FrameHeader& header);

// The stream details, to follow the header report: an empty line, the heading "Stream", then one
// aligned line per field of `info`; a field of several values (sync losses, tags) puts each on a
// line of its own in the value column:
//
//
//   Stream
//   First Frame:          4106
//   MPEG Version:         MPEG 1
//   ...                   (layer, sampling rate, mode, frames, duration, bitrates)
//   Sync Losses:          1
//                         at 123456, 517 bytes skipped
//   Truncated Last Frame: No
//   Tags:                 ID3v2.3 at 0, 4106 bytes
//                         ID3v1 at 20975000, 128 bytes
//   Info Frame:           Info: 1252 frames, 20970894 bytes, TOC, quality 57
//   Encoder:              LAME3.100, CBR, lowpass 17000 Hz, delay 576, padding 1124, tag CRC ok
//   CRC:                  0 checked, 0 failed
//
// "Skipped:" (bytes before the first frame that are neither tag nor frame) stands after
// "First Frame:" only when there are any. Where the file holds more ID3v2 tags than are listed,
// a last line under "Tags:" says how many more ("1999984 more ID3v2 tags, 2000000 in all"). Without a first frame, "First Frame: none" is followed
// by "Frames: 0" and none of the lines that describe frames. Decimal points are points in every
// locale.
std::string streamReport(const StreamInfo& info);

} // namespace mpeg
