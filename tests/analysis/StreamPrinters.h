/*
 * Writes the stream prober's result structs as text when a GoogleTest assertion fails. GoogleTest
 * finds each overload by argument-dependent lookup, so they must stay in the namespace of their
 * types; elements of a compared vector, such as a list of sync losses, print through them too.
 */
#pragma once

// Readable failure messages for the stream prober's results.

#include "analysis/walk/StreamInfo.h"

#include <ostream>
#include <string>

namespace mpeg {

inline void PrintTo(const TagInfo& tag, std::ostream* out) {
    *out << tag.type << " at " << tag.offset << ", " << tag.size << " bytes";
}

// A loss of 32 bytes at 8340 with streamChange false reads "at 8340, 32 bytes skipped".
inline void PrintTo(const SyncLoss& loss, std::ostream* out) {
    *out << "at " << loss.offset << ", " << loss.skipped << " bytes skipped"
         << (loss.streamChange ? " (stream change)" : "");
}

// An absent optional prints as "-", which keeps a missing frame count apart from a stored 0.
inline void PrintTo(const InfoTag& tag, std::ostream* out) {
    *out << tag.type << " frames " << (tag.frames ? std::to_string(*tag.frames) : "-") << ", bytes "
         << (tag.bytes ? std::to_string(*tag.bytes) : "-") << ", TOC " << tag.toc << ", quality "
         << (tag.quality ? std::to_string(*tag.quality) : "-");
}

// Only the lowpass can be absent here, and then reads "- Hz".
inline void PrintTo(const EncoderTag& tag, std::ostream* out) {
    *out << tag.name << ", " << tag.vbrMethod << ", lowpass "
         << (tag.lowpassHz ? std::to_string(*tag.lowpassHz) : "-") << " Hz, delay " << tag.encoderDelay
         << ", padding " << tag.encoderPadding << ", tag CRC " << (tag.tagCrcOk ? "ok" : "wrong");
}

inline void PrintTo(const CrcCount& crc, std::ostream* out) {
    *out << crc.checked << " checked, " << crc.failed << " failed";
}

} // namespace mpeg
