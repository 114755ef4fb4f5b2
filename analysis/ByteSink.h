#pragma once

#include <cstdint>
#include <span>

namespace mpeg {

// Where the bytes of a file being made go, in order: a new file on disk, or memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes all of `bytes`, or throws (IoError for a file).
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace mpeg
