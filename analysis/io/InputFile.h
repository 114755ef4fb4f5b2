#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace mpeg {

class WriteFrontier;

// How a read waits for a pipe or device that has nothing to deliver yet, for a caller that must
// not stand still meanwhile (a window that has to repaint). It is called after every slice of
// waiting, at most InputFile::WaitSliceMs long, until data come; returning false gives the wait
// up, and the read throws ReadAbandoned. Regular files never wait, so they never call it.
using WaitForData = std::function<bool()>;

// Thrown by a read whose WaitForData gave the wait up. The caller asked for it: there is no
// failure to report.
class ReadAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "Lesen abgebrochen"; }
};

// Which file an open file is and how it stands: its device and inode, its length, and when its
// bytes (modified) and anything of it (changed: its bytes, owner, permissions, attributes, links)
// last changed, in nanoseconds since the epoch. The same status twice says that, as far as the
// file system's clocks tell, nothing was done to the file in between.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const FileStatus&) const = default;
};

// The status of the file that `name` itself stands for (a symbolic link's own, not its target's);
// nothing when it names nothing.
std::optional<FileStatus> statusOfName(const std::string& name);

// An existing file opened by name for reading bytes, closed when the object goes away.
// Every failing operation throws IoError: the situation's own number and message, or the
// system's error number with "E/A-Fehler N".
// Sizes are 64-bit, so files over 4 GiB are read whole.
//
// This is the one place that talks to the operating system's file interface.
class InputFile {
public:
    // How long one wait for a pipe or device lasts before WaitForData is called again, in ms.
    static constexpr int WaitSliceMs = 20;

    // Opens without waiting: a named pipe that no one writes to opens at once and then reads
    // as an empty file, instead of freezing the caller until a writer appears. Without
    // `waitForData`, a read of a pipe whose writer has sent nothing yet blocks until data come;
    // with it, such a read waits in slices and calls it between them. A name that holds a NUL
    // byte names no file: PathNotFound, "Ungültiger Dateiname".
    explicit InputFile(const std::string& fileName, WaitForData waitForData = {});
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

    // The file's type and permission bits, as stat's st_mode gives them.
    unsigned mode() const;

    // How the file stood when it was opened, and how it stands now.
    const FileStatus& statusAtOpen() const { return opened_; }
    FileStatus status() const;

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

    // From now on every read waits until the bytes it reads are written (WriteFrontier.h): the
    // file is being written meanwhile, to the size it has. A read whose writing was given up
    // throws ReadAbandoned. `frontier` outlives the reads.
    void follow(const WriteFrontier& frontier) { frontier_ = &frontier; }

private:
    // Copies from the descriptor itself, through the system.
    friend class TemporaryFile;

    void readFailed(int error);
    void awaitData();

    int descriptor_ = -1;
    WaitForData waitForData_;
    const WriteFrontier* frontier_ = nullptr;
    FileStatus opened_;
};

// Reads bytes 0 to 3 of the named file, where a frame header stands when it starts with one;
// throws IoError when it cannot be read or is shorter. A pipe that has sent nothing yet is
// waited for as for `waitForData` above.
std::array<std::uint8_t, 4> readHeaderFile(const std::string& fileName, WaitForData waitForData = {});

} // namespace mpeg
