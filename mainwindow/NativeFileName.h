#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

// The bytes the file system knows a file by, for a name that Qt's dialog hands over.
//
// Qt keeps file names as Unicode text; a name whose bytes are not valid UTF-8 (an old Latin-1
// "Ärger.mp3", say) reaches us with U+FFFD in place of those bytes, and encoding it back gives
// other bytes. Such a name is matched against the real entries of its folder: when exactly one
// entry reads as the same text, its bytes are used. Every other name is encoded as it is.
std::string NativeFileName(const QString& fileName);

// The file named on the command line (`arguments` without the program's name, as the bytes the
// system handed over): the first argument, or the one after a leading "--". A relative name is
// put behind the current folder, and the name itself is kept byte for byte: it is not cleaned,
// since "link/../a.mp3" is not "a.mp3" when "link" is a symbolic link to a folder elsewhere.
// Nothing when no file is named.
std::optional<std::string> NativeFileArgument(const std::vector<std::string>& arguments);

// The first local file among dropped `urls`, by its bytes: a file manager writes a name that is
// not UTF-8 as percent-escaped bytes, which are taken as they are. A url whose escapes stand for
// a NUL byte ("%00", which would cut the name where the system reads it) or for a "/" inside a
// name ("%2F", which would make a folder of part of it) names no file. Nothing when none of the
// urls names a file on this machine.
std::optional<std::string> NativeFileOfUrls(const QList<QUrl>& urls);
