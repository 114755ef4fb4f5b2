#pragma once

#include "analysis/io/ByteSink.h"
#include "analysis/io/IoError.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mpeg {

// What of a file besides its bytes could not be given to another (TemporaryFile::takeOver), with
// the system's error.
struct TakeOverFault {
    enum class Part {
        Owner,     // its owner and group: only root gives a file to another user
        Mode,      // its permission bits
        Attribute, // an extended attribute (`attribute`), an ACL among them
        Times,     // its access and modification times
    };
    Part part;
    std::string attribute;
    IoError error;
};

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
    // Whether the file may be one without a name until it is committed, where the system allows
    // that, or has a hidden name from the start, as where it does not.
    enum class Naming { UnnamedWherePossible, Hidden };

    // A new empty file in `folder`, for a file to be named `name` there, readable and writable by
    // its owner alone until finish(). A hidden name fits the folder's longest name for every `name`
    // that fits it: ".NAME.XXXXXX", NAME cut short where it must be (at a character's start).
    TemporaryFile(const std::string& folder, const std::string& name,
                  Naming naming = Naming::UnnamedWherePossible);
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

    // Gives the file what `original` is to its users besides its bytes, for a copy that is to take
    // its place: its owner and group, its permission bits (set-user-ID and the like as well), its
    // extended attributes, the ACLs among them where the file system keeps them as such
    // (system.posix_acl_access), and none that the original has not (a folder's default ACL gives
    // a new file one); with `keepTimes` its access and modification times, given last. Nothing
    // when all of it was given; else what could not be, where it stopped: a user who is not root
    // cannot give a file to another user (EPERM), nor to a group of which he is no member.
    std::optional<TakeOverFault> takeOver(InputFile& original, bool keepTimes);

    // Gives the file the name `target` in its folder. `replace`: an existing file of that name
    // is replaced in one step; else an existing name fails with 17 (EEXIST), and nothing is
    // replaced. The folder is flushed to disk after it.
    void commit(const std::string& target, bool replace);

    // Removes the file now: what the destructor does to a file not committed.
    void drop() noexcept;

private:
    void linkNamed(const std::string& target);
    void openHiddenName(const std::string& name);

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

// Takes the name `name` away again (after addName, when what followed failed); false when the
// system refuses.
bool removeName(const std::string& name) noexcept;

// Whether this process may replace the file `name` in its folder, as far as the folder's sticky
// bit decides: a folder with it (such as /tmp) lets only the file's owner, the folder's owner and
// root rename or remove its files, whoever else may write into it.
bool stickyFolderAllowsReplacing(const std::string& name);

// Makes the folders of the path `below` inside the folder `base` that are missing, from the top
// ("A/CD1": base/A, then base/A/CD1), with the permissions the process's umask leaves. Throws
// IoError where one cannot be made; a folder that another made meanwhile is as good.
void makeFolders(const std::string& base, const std::string& below);

} // namespace mpeg
