#include "analysis/io/TemporaryFile.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <vector>

namespace mpeg {

namespace {

constexpr std::int64_t PageBytes = 4096;
constexpr std::int64_t BufferBytes = std::int64_t{256} << 10;

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// ".NAME.XXXXXX": hidden, and telling whose file it is. A name that fits the folder's longest
// (NAME_MAX, 255 bytes on most file systems) is cut short so that its hidden one fits too, at the
// start of a UTF-8 character.
std::string hiddenTemplate(const std::string& folder, const std::string& name) {
    constexpr std::size_t Around = 8; // "." before, ".XXXXXX" after
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit =
        longest > static_cast<long>(Around) ? static_cast<std::size_t>(longest) : NAME_MAX;
    std::string part = name;
    if (part.size() + Around > limit) {
        std::size_t cut = limit - Around;
        while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80)
            --cut;
        part.resize(cut);
    }
    return joined(folder, "." + part + ".XXXXXX");
}

#ifdef __linux__
// The names of a file's extended attributes, which the system lists one after another, each
// ended by a NUL byte; none where the file system keeps none.
std::optional<std::vector<std::string>> attributeNames(int descriptor, int& error) {
    for (;;) {
        const ssize_t size = ::flistxattr(descriptor, nullptr, 0);
        if (size < 0) {
            error = errno;
            if (errno == ENOTSUP || errno == ENOSYS)
                return std::vector<std::string>();
            return std::nullopt;
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(descriptor, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // one was added meanwhile
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::size_t end =
                std::find(list.begin() + static_cast<std::ptrdiff_t>(at), list.begin() + got, '\0') -
                list.begin();
            if (end > at)
                names.emplace_back(list.data() + at, end - at);
            at = end + 1;
        }
        return names;
    }
}

// The value of the attribute `name`; nothing where the file has none of that name (or it cannot
// be read, `error` says which).
std::optional<std::vector<char>> attributeValue(int descriptor, const std::string& name, int& error) {
    for (;;) {
        const ssize_t size = ::fgetxattr(descriptor, name.c_str(), nullptr, 0);
        if (size < 0) {
            error = errno;
            return std::nullopt;
        }
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(descriptor, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue; // it grew meanwhile
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        value.resize(static_cast<std::size_t>(got));
        return value;
    }
}
#endif

// A hidden name made and opened like mkstemp's, with O_CLOEXEC; -1 and errno on failure.
int openHidden(std::string& path) {
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    const int descriptor = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (descriptor >= 0)
        path.assign(buffer.data());
    return descriptor;
}

void syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    // Some file systems do not flush folders; the file itself is on disk already.
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

TemporaryFile::TemporaryFile(const std::string& folder, const std::string& name, Naming naming)
    : folder_(folder.empty() ? "." : folder) {
#ifdef O_TMPFILE
    if (naming == Naming::UnnamedWherePossible) {
        descriptor_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor_ >= 0)
            return;
        // Not every file system has unnamed files; a hidden name then.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw IoError::fromErrno(errno);
    }
#endif
    openHiddenName(name);
}

void TemporaryFile::openHiddenName(const std::string& name) {
    name_ = hiddenTemplate(folder_, name);
    descriptor_ = openHidden(name_);
    if (descriptor_ < 0)
        throw IoError::fromErrno(errno);
    named_ = true;
}

TemporaryFile TemporaryFile::toBecome(const std::string& target) {
    return {folderOf(target), lastPartOf(target)};
}

TemporaryFile::~TemporaryFile() {
    drop();
}

std::string folderOf(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string lastPartOf(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void TemporaryFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw IoError::fromErrno(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void TemporaryFile::copy(InputFile& source, std::int64_t offset, std::int64_t length) {
#ifdef __linux__
    // The system copies a page at a time: where the bytes stand at another place within a page
    // than they come to here (junk before them dropped), it copies a third slower than a read
    // into a buffer that stays in the processor's cache and a write from it (512 MiB: 214 ms
    // against 135 ms on these machines); where they stand alike, it may share the blocks.
    const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
    const bool alike = at >= 0 && (offset - at) % PageBytes == 0;
    while (alike && length > 0) {
        auto from = static_cast<off_t>(offset);
        const ssize_t copied = ::copy_file_range(source.descriptor_, &from, descriptor_, nullptr,
                                                 static_cast<std::size_t>(length), 0);
        if (copied > 0) {
            offset += copied;
            length -= copied;
            continue;
        }
        if (copied == 0)
            throw IoError(IoError::ReadPastEnd);
        if (errno == EINTR)
            continue;
        // Kernels and file systems that cannot copy between these two files: by hand.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
            throw IoError::fromErrno(errno);
        break;
    }
#endif
    // Through a buffer of this thread's, kept for the next copy; the first piece ends where a page
    // of this file does, so that each write after it fills whole pages (a write into part of a
    // page costs a sixth more).
    thread_local std::vector<std::uint8_t> buffer(BufferBytes);
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    std::int64_t piece = BufferBytes - (position > 0 ? position % PageBytes : 0);
    for (std::int64_t done = 0; done < length; piece = BufferBytes) {
        const auto count = static_cast<std::size_t>(std::min(length - done, piece));
        if (source.readAt(offset + done, buffer.data(), count) != count)
            throw IoError(IoError::ReadPastEnd);
        write(std::span(buffer).first(count));
        done += static_cast<std::int64_t>(count);
    }
}

void TemporaryFile::resize(std::int64_t size) {
    if (::ftruncate(descriptor_, static_cast<off_t>(size)) != 0)
        throw IoError::fromErrno(errno);
}

void TemporaryFile::moveTo(std::int64_t offset) {
    if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0)
        throw IoError::fromErrno(errno);
}

void TemporaryFile::finish(unsigned mode) {
    if (::fsync(descriptor_) != 0)
        throw IoError::fromErrno(errno);
    if (::fchmod(descriptor_, static_cast<mode_t>(mode & 07777)) != 0)
        throw IoError::fromErrno(errno);
}

std::optional<TakeOverFault> TemporaryFile::takeOver(InputFile& original, bool keepTimes) {
    using Part = TakeOverFault::Part;
    struct stat from {};
    struct stat own {};
    if (::fstat(original.descriptor_, &from) != 0 || ::fstat(descriptor_, &own) != 0)
        throw IoError::fromErrno(errno);
    if ((own.st_uid != from.st_uid || own.st_gid != from.st_gid) &&
        ::fchown(descriptor_, from.st_uid, from.st_gid) != 0)
        return TakeOverFault{Part::Owner, {}, IoError::fromErrno(errno)};
#ifdef __linux__
    int error = 0;
    const auto theirs = attributeNames(original.descriptor_, error);
    if (!theirs)
        return TakeOverFault{Part::Attribute, {}, IoError::fromErrno(error)};
    const auto mine = attributeNames(descriptor_, error);
    if (!mine)
        return TakeOverFault{Part::Attribute, {}, IoError::fromErrno(error)};
    for (const std::string& name : *mine) {
        if (std::find(theirs->begin(), theirs->end(), name) == theirs->end() &&
            ::fremovexattr(descriptor_, name.c_str()) != 0 && errno != ENODATA)
            return TakeOverFault{Part::Attribute, name, IoError::fromErrno(errno)};
    }
    for (const std::string& name : *theirs) {
        const auto value = attributeValue(original.descriptor_, name, error);
        if (!value) {
            if (error == ENODATA)
                continue; // taken away meanwhile
            return TakeOverFault{Part::Attribute, name, IoError::fromErrno(error)};
        }
        // One the copy has already (a label the system gave it) need not be given, and may not be.
        if (attributeValue(descriptor_, name, error) == value)
            continue;
        if (::fsetxattr(descriptor_, name.c_str(), value->data(), value->size(), 0) != 0)
            return TakeOverFault{Part::Attribute, name, IoError::fromErrno(errno)};
    }
#endif
    // After the owner, whose change takes set-user-ID and set-group-ID away, and after the ACL,
    // whose mask stands for the group's bits.
    if (::fchmod(descriptor_, from.st_mode & 07777) != 0)
        return TakeOverFault{Part::Mode, {}, IoError::fromErrno(errno)};
    if (keepTimes) {
        const std::array<timespec, 2> times{from.st_atim, from.st_mtim};
        if (::futimens(descriptor_, times.data()) != 0)
            return TakeOverFault{Part::Times, {}, IoError::fromErrno(errno)};
    }
    return std::nullopt;
}

std::string TemporaryFile::readablePath() const {
    return named_ ? name_ : "/proc/self/fd/" + std::to_string(descriptor_);
}

// An unnamed file gets a name by a link from its descriptor, which fails where the name exists.
void TemporaryFile::linkNamed(const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
        throw IoError::fromErrno(errno);
}

void TemporaryFile::commit(const std::string& target, bool replace) {
    if (!named_) {
        if (!replace) {
            linkNamed(target);
        } else {
            // A hidden name first, then one rename over the target: the old file stays whole until
            // the new one takes its place.
            std::string hidden;
            for (int attempt = 0;; ++attempt) {
                hidden = hiddenTemplate(folder_, "repair");
                const int probe = openHidden(hidden);
                if (probe < 0)
                    throw IoError::fromErrno(errno);
                ::close(probe);
                ::unlink(hidden.c_str());
                try {
                    linkNamed(hidden);
                    break;
                } catch (const IoError& failure) {
                    // Another file took the free name between the probe and the link: one more.
                    if (failure.code() != EEXIST || attempt == 8)
                        throw;
                }
            }
            if (::rename(hidden.c_str(), target.c_str()) != 0) {
                const int error = errno;
                ::unlink(hidden.c_str());
                throw IoError::fromErrno(error);
            }
        }
    } else if (replace) {
        if (::rename(name_.c_str(), target.c_str()) != 0)
            throw IoError::fromErrno(errno);
        named_ = false;
    } else {
        // A hard link fails where the name exists; the hidden name then goes.
        if (::link(name_.c_str(), target.c_str()) != 0)
            throw IoError::fromErrno(errno);
        ::unlink(name_.c_str());
        named_ = false;
    }
    committed_ = true;
    syncFolder(folder_);
}

void TemporaryFile::drop() noexcept {
    if (named_ && !committed_)
        ::unlink(name_.c_str());
    named_ = false;
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
}

bool isRegularFile(const std::string& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool nameExists(const std::string& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void addName(const std::string& existing, const std::string& added) {
    if (::link(existing.c_str(), added.c_str()) != 0)
        throw IoError::fromErrno(errno);
}

bool removeName(const std::string& name) noexcept {
    return ::unlink(name.c_str()) == 0;
}

bool stickyFolderAllowsReplacing(const std::string& name) {
    struct stat folder {};
    struct stat file {};
    // Where either cannot be looked at, the replacing itself will say what is wrong.
    if (::stat(folderOf(name).c_str(), &folder) != 0 || ::lstat(name.c_str(), &file) != 0)
        return true;
    const uid_t me = ::geteuid();
    return (folder.st_mode & S_ISVTX) == 0 || me == 0 || file.st_uid == me || folder.st_uid == me;
}

void makeFolders(const std::string& base, const std::string& below) {
    std::string path = base;
    for (std::size_t begin = 0; begin < below.size();) {
        std::size_t end = below.find('/', begin);
        if (end == std::string::npos)
            end = below.size();
        if (end > begin) {
            path = joined(path, below.substr(begin, end - begin));
            if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
                throw IoError::fromErrno(errno);
        }
        begin = end + 1;
    }
}

} // namespace mpeg
