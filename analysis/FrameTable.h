#pragma once

#include "analysis/StreamObserver.h"

#include <array>
#include <string>
#include <string_view>

namespace mpeg {

// The per-frame table as every front end writes it (the command line's --frames, the window's
// CSV export): one line per frame, these columns in this order, the Layer III columns "-" in
// other layers:
//
//   frame  offset  length  bitrate  mode  padding  crc  info  mainDataBegin  mainDataBytes
//   reservoir  unusedBytes
//
// mode as the header shows it ("Joint-Stereo"), padding and info "yes" or "no", crc "-" (none or
// not checked), "ok" or "failed".
inline constexpr std::array<std::string_view, 12> FrameColumns{
    "frame", "offset", "length",        "bitrate",       "mode",      "padding",
    "crc",   "info",   "mainDataBegin", "mainDataBytes", "reservoir", "unusedBytes",
};

// "-", "ok", "failed"; "none", "ok", "failed" as JSON has it.
std::string_view crcText(CrcState crc);
std::string_view crcJsonText(CrcState crc);

// The column names joined by `separator`, and a line break.
std::string frameTableHeader(char separator);

// Appends the frame's line, its fields joined by `separator`, and a line break. Allocates nothing
// once `out` has room: a caller that writes millions of lines reuses one string.
void appendFrameLine(std::string& out, const FrameRecord& record, char separator);

} // namespace mpeg
