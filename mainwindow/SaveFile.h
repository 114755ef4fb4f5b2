#pragma once

#include <QString>
#include <functional>

class QIODevice;

// Writes a file the user named in a save dialog, whole or not at all: the bytes go to a new file
// beside it, which replaces the named file only once every byte is written and flushed
// (QSaveFile). A failure (a full disk, a file size limit, no room for the new file) leaves
// whatever stood under the name as it was and no new file behind.
//
// A name under which something other than a regular file stands (a device such as /dev/full, a
// pipe, a folder, a link to one of them) is refused: saving must never replace or remove it.
class SaveFile {
public:
    // Why `path` cannot be saved to, in German; empty when it can.
    static QString refusal(const QString& path);

    // Writes the file with `writeBytes`, which says whether every write was taken; true when the
    // file is in place.
    static bool write(const QString& path, const std::function<bool(QIODevice&)>& writeBytes);
};
