#pragma once

#include <QString>

#include <string>

// The bytes the file system knows a file by, for a name that Qt's dialog hands over.
//
// Qt keeps file names as Unicode text; a name whose bytes are not valid UTF-8 (an old Latin-1
// "Ärger.mp3", say) reaches us with U+FFFD in place of those bytes, and encoding it back gives
// other bytes. Such a name is matched against the real entries of its folder: when exactly one
// entry reads as the same text, its bytes are used. Every other name is encoded as it is.
std::string NativeFileName(const QString& fileName);
