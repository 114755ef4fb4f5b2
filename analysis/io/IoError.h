#pragma once

#include <stdexcept>
#include <string>

namespace mpeg {

// The one kind of failure in the tool: a file operation that did not work. It carries the number
// the user's message goes with and that message in German, without a final full stop.
//
// Five situations have a message of their own and a fixed number:
//   2 file not found, 3 folder on the path not found or a name that names no file ("Ungültiger
//   Dateiname"), 4 too many open files, 5 access denied,
//   100 read past the end of the file.
// Every other failure is the system's: it carries the system's error number N and shows
// "E/A-Fehler N", also when N equals one of the five numbers (EIO is 5 on Linux, ENETDOWN 100).
class IoError : public std::runtime_error {
public:
    enum Cause : int {
        FileNotFound = 2,
        PathNotFound = 3,
        TooManyOpenFiles = 4,
        AccessDenied = 5,
        ReadPastEnd = 100,
    };

    explicit IoError(Cause cause);
    // The situation `cause` in other words, where a front end knows more of it than the number
    // tells (a folder is "access denied" to a reader of files): its number and is() stay the
    // cause's.
    IoError(Cause cause, const std::string& message);

    // The error for the errno of a failed system call. ENOENT is FileNotFound (a caller that
    // knows a folder on the path is missing makes PathNotFound itself), ENOTDIR PathNotFound,
    // EMFILE and ENFILE TooManyOpenFiles, EACCES, EPERM and EISDIR AccessDenied; any other
    // number is a system error "E/A-Fehler N".
    static IoError fromErrno(int errorNumber);

    int code() const noexcept { return code_; }
    // Whether this is the situation `cause`, not a system error that shares its number.
    bool is(Cause cause) const noexcept { return situation_ && code_ == cause; }

private:
    IoError(int code, const std::string& message, bool situation);

    int code_;
    bool situation_; // one of the five situations, not the system's own number
};

// A message as a sentence: a full stop is appended when its last character sorts after "."
// (letters and digits do; a message already ending in "." or "!" is left alone).
std::string asSentence(const std::string& message);

} // namespace mpeg
