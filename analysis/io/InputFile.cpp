#include "analysis/io/InputFile.h"

#include "analysis/io/IoError.h"
#include "analysis/io/WriteFrontier.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mpeg {

namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "No such file" means the file is missing when its folder exists, and the path is wrong
// when the folder does not.
IoError missingEntryError(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    if (slash == std::string::npos)
        return IoError(IoError::FileNotFound);
    const std::string folder = slash == 0 ? "/" : fileName.substr(0, slash);
    return IoError(isFolder(folder) ? IoError::FileNotFound : IoError::PathNotFound);
}

struct stat statusOf(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        throw IoError::fromErrno(errno);
    return info;
}

// The error of a failed open of `fileName`.
IoError openError(int systemError, const std::string& fileName) {
    return systemError == ENOENT ? missingEntryError(fileName) : IoError::fromErrno(systemError);
}

FileStatus fileStatus(const struct stat& info) {
    constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * NanosecondsPerSecond + info.st_mtim.tv_nsec,
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * NanosecondsPerSecond + info.st_ctim.tv_nsec};
}

// Checks that the just opened `descriptor` is a file to read and lets its reads wait again; the
// error when it is not. A pipe or device stays non-blocking for a caller that waits in its own
// way (`callerWaits`, see InputFile::awaitData). `info` is what fstat told.
std::optional<IoError> makeReadable(int descriptor, bool callerWaits, struct stat& info) {
    if (::fstat(descriptor, &info) != 0)
        return IoError::fromErrno(errno);
    // A folder opens for reading on POSIX systems, but it is not a file.
    if (S_ISDIR(info.st_mode))
        return IoError(IoError::AccessDenied);
    if (callerWaits && !S_ISREG(info.st_mode))
        return std::nullopt;
    // Reads may wait again from here on: a pipe with a writer delivers its data as it comes.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return IoError::fromErrno(errno);
    return std::nullopt;
}

} // namespace

InputFile::InputFile(const std::string& fileName, WaitForData waitForData)
    : waitForData_(std::move(waitForData)) {
    // The system takes a name as a C string, which ends at the first NUL byte: a name holding
    // one would open the file that its beginning names. It names no file at all.
    if (fileName.find('\0') != std::string::npos)
        throw IoError(IoError::PathNotFound);
    do {
        descriptor_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0)
        throw openError(errno, fileName);

    struct stat info {};
    if (const std::optional<IoError> failure =
            makeReadable(descriptor_, static_cast<bool>(waitForData_), info)) {
        ::close(descriptor_);
        descriptor_ = -1;
        throw *failure;
    }
    opened_ = fileStatus(info);
}

InputFile::~InputFile() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::int64_t InputFile::size() const {
    const struct stat info = statusOf(descriptor_);
    return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

std::optional<std::int64_t> InputFile::knownSize() const {
    const struct stat info = statusOf(descriptor_);
    if (S_ISREG(info.st_mode))
        return static_cast<std::int64_t>(info.st_size);
    if (!S_ISBLK(info.st_mode))
        return std::nullopt;
    // A block device states no length; its end is where a seek to the end lands. The position
    // of read() is put back.
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    const off_t end = position < 0 ? -1 : ::lseek(descriptor_, 0, SEEK_END);
    if (end < 0 || ::lseek(descriptor_, position, SEEK_SET) < 0)
        throw IoError::fromErrno(errno);
    return static_cast<std::int64_t>(end);
}

unsigned InputFile::mode() const {
    return static_cast<unsigned>(statusOf(descriptor_).st_mode);
}

FileStatus InputFile::status() const {
    return fileStatus(statusOf(descriptor_));
}

std::optional<FileStatus> statusOfName(const std::string& name) {
    struct stat info {};
    if (name.find('\0') != std::string::npos || ::lstat(name.c_str(), &info) != 0)
        return std::nullopt;
    return fileStatus(info);
}

void InputFile::seek(std::int64_t offset) {
    if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0)
        throw IoError::fromErrno(errno);
}

std::size_t InputFile::readSome(std::uint8_t* destination, std::size_t count) {
    if (frontier_ != nullptr) {
        const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
        if (position < 0)
            throw IoError::fromErrno(errno);
        const std::int64_t written = frontier_->awaitFrom(position);
        if (written < 0)
            throw ReadAbandoned();
        count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), written));
    }
    for (;;) {
        const ssize_t got = ::read(descriptor_, destination, count);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        readFailed(errno);
    }
}

// A read that failed with `error` is tried again after an interruption, and after a slice of
// waiting when the descriptor has nothing yet: only one left non-blocking says so, and only for
// a caller that gave a waitForData. Any other failure is thrown.
void InputFile::readFailed(int error) {
    if ((error == EAGAIN || error == EWOULDBLOCK) && waitForData_)
        awaitData();
    else if (error != EINTR)
        throw IoError::fromErrno(error);
}

// One slice of waiting: until the descriptor has data, has ended (its writer gone) or failed,
// which the next read tells, or WaitSliceMs have passed; then the caller may act, and may give
// up. The caller acts after every slice, even one that ends at once: a device whose poll says
// "ready" but whose read says "nothing yet" must not keep it from acting.
void InputFile::awaitData() {
    pollfd ready{descriptor_, POLLIN, 0};
    int got = 0;
    do {
        got = ::poll(&ready, 1, WaitSliceMs);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw IoError::fromErrno(errno);
    if (!waitForData_())
        throw ReadAbandoned();
}

std::size_t InputFile::read(std::uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = readSome(destination + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::size_t InputFile::readAt(std::int64_t offset, std::uint8_t* destination, std::size_t count) {
    if (frontier_ != nullptr && !frontier_->await(offset, static_cast<std::int64_t>(count)))
        throw ReadAbandoned();
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(descriptor_, destination + done, count - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got == 0)
            break;
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else
            readFailed(errno);
    }
    return done;
}

void InputFile::readExact(std::uint8_t* destination, std::size_t count) {
    if (read(destination, count) < count)
        throw IoError(IoError::ReadPastEnd);
}

void InputFile::close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    // On Linux the descriptor is released even when close reports EINTR; never retry.
    if (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR)
        throw IoError::fromErrno(errno);
}

std::array<std::uint8_t, 4> readHeaderFile(const std::string& fileName, WaitForData waitForData) {
    std::array<std::uint8_t, 4> bytes{};
    InputFile file(fileName, std::move(waitForData));
    file.readExact(bytes.data(), bytes.size());
    file.close();
    return bytes;
}

} // namespace mpeg
