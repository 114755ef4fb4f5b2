/*
 * Turns a failed file operation into an exception with a number and a German message. An errno
 * that matches a cause takes that cause's number and text; others keep their own.
 */
#include "analysis/io/IoError.h"

#include <cerrno>

namespace mpeg {

namespace {

const char* messageOf(IoError::Cause cause) {
    switch (cause) {
    case IoError::FileNotFound:
        return "Datei nicht gefunden";
    case IoError::PathNotFound:
        return "Ungültiger Dateiname";
    case IoError::TooManyOpenFiles:
        return "Zu viele geöffnete Dateien";
    case IoError::AccessDenied:
        return "Dateizugriff verweigert";
    case IoError::ReadPastEnd:
        return "Versuch hinter dem Dateiende zu lesen";
    }
    // Reached only by a value cast to Cause that matches no enumerator.
    return "";
}

} // namespace

IoError::IoError(Cause cause)
    : IoError(cause, messageOf(cause), true) {}

IoError::IoError(Cause cause, const std::string& message)
    : IoError(cause, message, true) {}

IoError::IoError(int code, const std::string& message, bool situation)
    : std::runtime_error(message)
    , code_(code)
    , situation_(situation) {}

IoError IoError::fromErrno(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return IoError(FileNotFound);
    case ENOTDIR:
        return IoError(PathNotFound);
    case EMFILE:
    case ENFILE:
        return IoError(TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
        return IoError(AccessDenied);
    default:
        // The raw number must survive: TemporaryFile::commit compares code() with EEXIST to try
        // another name. With false, EIO (5 on Linux) does not pass as AccessDenied in is().
        return {errorNumber, "E/A-Fehler " + std::to_string(errorNumber), false};
    }
}

std::string asSentence(const std::string& message) {
    // Compare as unsigned bytes: the last byte of a UTF-8 letter such as "ö" sorts after "." too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + '.';
    // Empty text stays empty, and a final "!" (0x21) sorts below "." (0x2E), so nothing is added.
    return message;
}

} // namespace mpeg
