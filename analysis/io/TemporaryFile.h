#pragma once

#include "analysis/io/ByteSink.h"

#include <cstdint>
#include <string>

namespace mpeg {

// A new file in a folder that becomes visible under its name only when it is complete: written,
// flushed to disk, checked, and then committed. Until then it has no name where the system allows
// that (Linux's O_TMPFILE: nothing is left behind whatever happens to the program), or a hidden
// one of its own (".NAME.XXXXXX") that the destructor removes. Every failure throws IoError with
// the system's number: a full disk is "E/A-Fehler 28", a file too large for the process's limit
// "E/A-Fehler 27" (the program must ignore SIGXFSZ for that to come as an error).
//
// This and InputFile are the places that talk to the system's file interface.
class TemporaryFile : public CopySink {
public:
    // A new empty file in `folder`, for a file to be named `name` there, readable and writable by
    // its owner alone until finish().
    TemporaryFile(const std::string& folder, const std::string& name);
    // The same for a file to be named `target` in the end: in its folder, after its last part.
    static TemporaryFile toBecome(const std::string& target);
    ~TemporaryFile() override;

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(std::span<const std::uint8_t> bytes) override;
    // Copied by the system (copy_file_range) where it can: no pass through the program's memory,
    // and on file systems that share blocks, no copy at all.
    void copy(InputFile& source, std::int64_t offset, std::int64_t length) override;

    // Flushes the file to disk and gives it the permission bits `mode` (as stat's st_mode has
    // them; the file type bits are ignored). It stays open for reading through path().
    void finish(unsigned mode) override;

    // A name under which the file can be opened for reading until it is committed or dropped.
    std::string readablePath() const override;

    void resize(std::int64_t size) override;
    void moveTo(std::int64_t offset) override;

    // Gives the file the name `target` in its folder. `replace`: an existing file of that name
    // is replaced in one step; else an existing name fails with 17 (EEXIST), and nothing is
    // replaced. The folder is flushed to disk after it.
    void commit(const std::string& target, bool replace);

    // Removes the file now: what the destructor does to a file not committed.
    void drop() noexcept;

private:
    void linkNamed(const std::string& target);

    std::string folder_;
    std::string name_; // the hidden name, where the file has one
    int descriptor_ = -1;
    bool named_ = false; // it has a name in the folder (name_) that must go
    bool committed_ = false;
};

// The folder a name stands in ("." for a bare name, "/" at the top) and its last part.
std::string folderOf(const std::string& name);
std::string lastPartOf(const std::string& name);

// Whether `name` is a regular file itself, not a symbolic link to one, nor anything else.
bool isRegularFile(const std::string& name);

// Whether anything (a file, a folder, a dangling link) has the name `name`.
bool nameExists(const std::string& name);

// Whether the names `a` and `b` both stand for one file (the same device and inode), through
// links, hard links and other spellings of its path alike. False when either names nothing.
bool sameFile(const std::string& a, const std::string& b);

// Gives the file `existing` the further name `added` (a hard link), which must not exist yet:
// 17 (EEXIST) when it does. Other failures throw IoError too.
void addName(const std::string& existing, const std::string& added);

// Takes the name `name` away again (after addName, when what followed failed).
void removeName(const std::string& name) noexcept;

// Makes the folders of the path `below` inside the folder `base` that are missing, from the top
// ("A/CD1": base/A, then base/A/CD1), with the permissions the process's umask leaves. Throws
// IoError where one cannot be made; a folder that another made meanwhile is as good.
void makeFolders(const std::string& base, const std::string& below);

} // namespace mpeg
