#pragma once

#include <stdexcept>
#include <string>

namespace mpeg {

// The one kind of failure in the tool: a file operation that did not work. It carries the
// error number of the failure (2 file not found, 3 folder not found, 4 too many open files,
// 5 access denied, 100 read past the end, otherwise the system's number) and the German
// message the user sees, without a final full stop.
class IoError : public std::runtime_error {
public:
    explicit IoError(int code);

    int code() const noexcept { return code_; }

    static constexpr int FileNotFound = 2;
    static constexpr int PathNotFound = 3;
    static constexpr int TooManyOpenFiles = 4;
    static constexpr int AccessDenied = 5;
    static constexpr int ReadPastEnd = 100;

    // The message for an error number, as listed above; "E/A-Fehler N" for any other.
    static std::string messageFor(int code);

private:
    int code_;
};

// A message as a sentence: a full stop is appended when its last character sorts after "."
// (letters and digits do; a message already ending in "." or "!" is left alone).
std::string asSentence(const std::string& message);

} // namespace mpeg
