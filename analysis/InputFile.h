#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mpeg {

// An existing file opened by name for reading bytes, closed when the object goes away.
// Every failing operation throws IoError: the situation's own number and message, or the
// system's error number with "E/A-Fehler N".
// Sizes are 64-bit, so files over 4 GiB are read whole.
//
// This is the one place that talks to the operating system's file interface.
class InputFile {
public:
    // Opens without waiting: a named pipe that no one writes to opens at once and then reads
    // as an empty file, instead of freezing the caller until a writer appears.
    explicit InputFile(const std::string& fileName);
    ~InputFile();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size of a regular file in bytes; 0 for anything else, pipes and devices (the window's
    // scan and walk take it so). knownSize() gives a block device's size too.
    std::int64_t size() const;

    // The file's size in bytes where there is one: the length of a regular file, the capacity of
    // a block device (a disk, a partition, a loop device). Pipes, terminals, sockets and character
    // devices such as /dev/zero have none.
    std::optional<std::int64_t> knownSize() const;

    // Moves the position of read() to `offset` bytes from the start. Throws IoError with the
    // system's number when the file cannot be positioned: 29 (ESPIPE) for a pipe.
    void seek(std::int64_t offset);

    // One read from the system: returns what is there now, at most `count` bytes, and 0 only
    // when the file ends. A pipe returns what its writer has written so far.
    std::size_t readSome(std::uint8_t* destination, std::size_t count);

    // Reads up to `count` bytes; fewer arrive only when the file ends.
    std::size_t read(std::uint8_t* destination, std::size_t count);

    // Reads up to `count` bytes at `offset`, leaving the position of read() alone; fewer arrive
    // only where the file ends. Pipes, which cannot be read at an offset, fail.
    std::size_t readAt(std::int64_t offset, std::uint8_t* destination, std::size_t count);

    // Reads exactly `count` bytes, or throws IoError::ReadPastEnd when the file ends sooner.
    void readExact(std::uint8_t* destination, std::size_t count);

    // Closes the file and reports a failure; the destructor closes silently if this was not called.
    void close();

private:
    int descriptor_ = -1;
};

} // namespace mpeg
