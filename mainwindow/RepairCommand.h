#pragma once

#include "inspector/RepairWriter.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>

namespace mpeg {
struct RepairStart;
}

class QWidget;

// "Reparierte Kopie speichern …" of the stream details window. Available once the shown file's
// walk has planned a repair that does anything. It shows the plan (RepairDialog), asks where the
// copy goes in a save dialog (proposing "NAME-repariert.EXT" beside the file), refuses the open
// file itself under any of its names and anything that is not a regular file, has the copy
// written, proven and named on a worker (RepairWriter), and tells in a message box what came of
// it. Meanwhile the command is not available; the window shows how far the copy has come.
class RepairCommand : public QObject {
    Q_OBJECT

public:
    // `window` is the dialogs' parent.
    explicit RepairCommand(QWidget* window);

    // The file shown, by its name's bytes, and its repair's walk and plan; none while a walk
    // runs, and after a failed one. A copy still being written is stopped.
    void setFile(const std::string& nativeName, std::shared_ptr<const mpeg::RepairStart> start);
    // Stops the copy being written: nothing is left of it and nothing is told.
    void stop();

    bool isAvailable() const;
    // Why the command is not available, in a sentence for its tooltip and status tip: the file is
    // still read or could not be, a copy is being written, or there is nothing to repair (with
    // the findings that remain). Empty while it is available.
    QString unavailableReason() const;
    bool isWriting() const { return writer_.isBusy(); }
    // Copies still being written, stopped ones included.
    std::size_t runningWrites() const { return writer_.running(); }

    // The command itself.
    void run();

    // "NAME-repariert.EXT" beside the file, its name shortened where the folder takes no name that
    // long; for a file by `nativeName` whose repair unwraps RIFF (`layer`: the bare stream's).
    static QString proposedName(const std::string& nativeName, int unwrappedLayer);

signals:
    void availableChanged(bool available);
    // The reason it is not available changed (empty: it is available).
    void reasonChanged(const QString& reason);
    void writingChanged(bool writing);
    // The copy's bytes are written `permille` thousandths of the way.
    void progressed(int permille);
    // A copy has ended and the message box about it is answered.
    void ended();

private:
    QString askForTarget() const;
    QString refusal(const QString& target) const;
    void finish(const std::shared_ptr<const RepairWriter::Outcome>& outcome);
    void tell(bool failed, const QString& text);
    void tellState();

    QWidget* window_;
    std::string nativeName_;
    std::shared_ptr<const mpeg::RepairStart> start_;
    RepairWriter writer_;
    QString target_; // the copy being written
    bool available_ = false;
    bool writing_ = false;
    QString reason_;
};
