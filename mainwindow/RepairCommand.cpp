#include "mainwindow/RepairCommand.h"

#include "analysis/io/TemporaryFile.h"
#include "analysis/repair/FileRepair.h"
#include "analysis/report/ReportText.h"
#include "inspector/RepairDialog.h"
#include "inspector/StreamWalk.h"
#include "mainwindow/NativeFileName.h"
#include "mainwindow/SaveFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>
#include <utility>

RepairCommand::RepairCommand(QWidget* window)
    : QObject(window)
    , window_(window) {
    connect(&writer_, &RepairWriter::progressed, this, &RepairCommand::progressed);
    connect(&writer_, &RepairWriter::finished, this, &RepairCommand::finish);
}

void RepairCommand::setFile(const std::string& nativeName, std::shared_ptr<const mpeg::RepairStart> start) {
    writer_.stop();
    nativeName_ = nativeName;
    start_ = std::move(start);
    tellState();
}

void RepairCommand::stop() {
    writer_.stop();
    tellState();
}

bool RepairCommand::isAvailable() const {
    return start_ != nullptr && !start_->plan.empty() && !writer_.isBusy();
}

void RepairCommand::tellState() {
    if (const bool available = isAvailable(); available != available_) {
        available_ = available;
        emit availableChanged(available);
    }
    if (const bool writing = writer_.isBusy(); writing != writing_) {
        writing_ = writing;
        emit writingChanged(writing);
    }
}

void RepairCommand::run() {
    if (!isAvailable())
        return;
    // The dialogs keep the event loop going: should another file come meanwhile, this one's plan
    // stays whole here, and its copy is not written.
    const std::shared_ptr<const mpeg::RepairStart> start = start_;
    RepairDialog plan(*start, window_);
    if (plan.exec() != QDialog::Accepted || start != start_)
        return;
    const QString target = askForTarget();
    // cppcheck-suppress knownConditionTrueFalse ; the save dialog's event loop may replace start_
    if (target.isEmpty() || start != start_)
        return;
    if (const QString refused = refusal(target); !refused.isEmpty()) {
        tell(true, refused);
        return;
    }
    const std::string nativeTarget = NativeFileName(target);
    // The dialog asked before it took the name of an existing file: that file may be replaced,
    // and no other.
    const bool replace = mpeg::nameExists(nativeTarget);
    target_ = target;
    writer_.start({nativeName_, nativeTarget, replace, start, StreamWalk::Deep});
    tellState();
}

QString RepairCommand::askForTarget() const {
    QFileDialog dialog(window_, QStringLiteral("Reparierte Kopie speichern"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString proposed = proposedName();
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// "NAME-repariert.EXT" in the file's folder. A RIFF file that the repair unwraps becomes a bare
// stream, named after its layer ("mp3" for Layer III) rather than as a WAVE file.
QString RepairCommand::proposedName() const {
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(nativeName_)));
    QString suffix = file.suffix();
    const auto& actions = start_->plan.actions;
    if (std::any_of(actions.begin(), actions.end(), [](const mpeg::RepairAction& action) {
            return action.code == mpeg::RepairCode::UnwrapRiff;
        }))
        suffix = QStringLiteral("mp%1").arg(start_->stream.firstFrame.layer);
    const QString name = file.completeBaseName() + QStringLiteral("-repariert") +
                         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return file.absoluteDir().filePath(name);
}

// Why the copy must not go to `target`: the open file itself, whatever name stands for it, or
// anything that is not a regular file. Empty when it may.
QString RepairCommand::refusal(const QString& target) const {
    if (mpeg::sameFile(nativeName_, NativeFileName(target)))
        return QStringLiteral("Die reparierte Kopie wurde nicht gespeichert: „%1“ ist die geöffnete Datei, "
                              "und die bleibt, wie sie ist. Bitte einen anderen Namen wählen.")
            .arg(QFileInfo(target).fileName());
    if (const QString refused = SaveFile::refusal(target); !refused.isEmpty())
        return QStringLiteral("Die reparierte Kopie wurde nicht gespeichert: %1.").arg(refused);
    return {};
}

void RepairCommand::finish(const std::shared_ptr<const RepairWriter::Outcome>& outcome) {
    tellState();
    const QString name = QFileInfo(target_).fileName();
    if (outcome->written)
        tell(false, QStringLiteral("Die reparierte Kopie ist gespeichert und geprüft.\n\n%1")
                        .arg(QString::fromStdString(
                                 mpeg::checkLine(QFile::encodeName(name).toStdString(), outcome->copyCheck))
                                 .trimmed()));
    else
        tell(true, QStringLiteral("Die reparierte Kopie „%1“ wurde nicht gespeichert.\n\n%2\n\nDie geöffnete "
                                  "Datei ist unverändert, und von der Kopie ist nichts geblieben.")
                       .arg(name, outcome->why));
    emit ended();
}

void RepairCommand::tell(bool failed, const QString& text) {
    QMessageBox box(failed ? QMessageBox::Critical : QMessageBox::Information,
                    QCoreApplication::applicationName(), text, QMessageBox::Ok, window_);
    box.exec();
}
