#pragma once

#include "FrameHeader.h"
#include "StreamInfo.h"

#include <string>
#include <string_view>

namespace mpeg {

// The results as text, the same for every front end (the command line prints it, the window
// copies it): one "Label:  value" line per field, the values aligned.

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

// The stream details: a line "Stream", then one aligned line per field of `info` (first frame,
// version, layer, ..., tags, info frame, encoder, CRC).
std::string streamReport(const StreamInfo& info);

} // namespace mpeg
