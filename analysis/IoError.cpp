#include "IoError.h"

namespace mpeg {

IoError::IoError(int code) : std::runtime_error(messageFor(code)), code_(code) {}

std::string IoError::messageFor(int code) {
    switch (code) {
    case FileNotFound:
        return "Datei nicht gefunden";
    case PathNotFound:
        return "Ungültiger Dateiname";
    case TooManyOpenFiles:
        return "Zu viele geöffnete Dateien";
    case AccessDenied:
        return "Dateizugriff verweigert";
    case ReadPastEnd:
        return "Versuch hinter dem Dateiende zu lesen";
    default:
        return "E/A-Fehler " + std::to_string(code);
    }
}

// An empty message stays empty. "Datei nicht gefunden" ends in 'n' (0x6E), above '.' (0x2E), and
// gains a stop; a closing ')' (0x29) does not.
std::string asSentence(const std::string& message) {
    // Compare as unsigned bytes: the last byte of a UTF-8 letter such as "ö" sorts after "." too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + '.';
    return message;
}

} // namespace mpeg
