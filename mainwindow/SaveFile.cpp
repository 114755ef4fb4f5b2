#include "mainwindow/SaveFile.h"

#include <QFileInfo>
#include <QSaveFile>

QString SaveFile::refusal(const QString& path) {
    // QFileInfo follows links: a link to a device is a device here.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return QStringLiteral("„%1“ ist keine gewöhnliche Datei").arg(target.fileName());
    return {};
}

bool SaveFile::write(const QString& path, const std::function<bool(QIODevice&)>& writeBytes) {
    if (!refusal(path).isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Qt 6.4's commit() renames the new file into place even when writing out its buffer failed
    // (a full disk, a file size limit): the buffer is written out and checked here first.
    if (!writeBytes(file) || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        file.commit(); // removes the new file
        return false;
    }
    return file.commit();
}
