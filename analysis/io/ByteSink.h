#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mpeg {

class InputFile;

// Where the bytes of a file being made go, in order: a new file on disk, or memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes all of `bytes`, or throws (IoError for a file).
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // Takes `length` bytes of `source` from `offset`: read and written piece by piece, or, where
    // the system can, copied by it without passing through the program. Throws IoError, and
    // IoError::ReadPastEnd where the source ends sooner.
    virtual void copy(InputFile& source, std::int64_t offset, std::int64_t length);
};

// A new file that is written, then read back to be proven: a temporary file on disk, or one in
// memory.
class CopySink : public ByteSink {
public:
    // A name under which the file can be opened for reading while it is written.
    virtual std::string readablePath() const = 0;
    // Flushes the file to where it is kept and gives it the permission bits `mode`.
    virtual void finish(unsigned mode) = 0;
    // Makes the file `size` bytes long (what is not written yet reads as zeros) and has the next
    // bytes written at `offset`: a copy written out of order, its end first.
    virtual void resize(std::int64_t size) = 0;
    virtual void moveTo(std::int64_t offset) = 0;
};

} // namespace mpeg
