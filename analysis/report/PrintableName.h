#pragma once

#include <string>
#include <string_view>

namespace mpeg {

// A file name as it may go to a terminal or into a line of the text report. Names are bytes:
// one holding a line break would forge report lines, and one holding an escape sequence would
// drive the terminal. So, as shell tools do, every control character (C0, DEL and the C1 range
// U+0080 to U+009F) and every byte that is not part of valid UTF-8 is written as an escape:
// "\n", "\r", "\t", otherwise "\x1b", "\xff" (two lower-case hex digits per byte); a backslash
// becomes "\\", so that every escape reads back one way. Valid UTF-8 text ("Straße.mp3", CJK)
// stays as it is.
std::string printableName(std::string_view name);

} // namespace mpeg
