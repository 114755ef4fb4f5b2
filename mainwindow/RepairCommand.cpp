#include "mainwindow/RepairCommand.h"

#include "analysis/io/TemporaryFile.h"
#include "analysis/repair/FileRepair.h"
#include "analysis/report/ReportText.h"
#include "inspector/RepairDialog.h"
#include "inspector/StreamWalk.h"
#include "mainwindow/NativeFileName.h"
#include "mainwindow/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <functional>
#include <unistd.h>
#include <utility>

namespace {

// The copy's check in the window's words: "Prüfung der Kopie: in Ordnung", or its verdict and
// every finding in short ("Prüfung der Kopie: Warnungen: music-crc-mismatch bei 0").
QString checkText(const mpeg::StreamCheck& check) {
    QString text = QStringLiteral("Prüfung der Kopie: %1")
                       .arg(QString::fromUtf8(mpeg::verdictWording(check.verdict).german.data()));
    if (check.verdict == mpeg::Verdict::Ok)
        return text;
    for (std::size_t i = 0; i < check.findings.size(); ++i)
        text += (i == 0 ? QStringLiteral(": ") : QStringLiteral(", ")) +
                QString::fromStdString(mpeg::findingSummary(check.findings[i], mpeg::Language::German));
    return text;
}

} // namespace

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

QString RepairCommand::unavailableReason() const {
    if (writer_.isBusy())
        return QStringLiteral("Nicht verfügbar: eine reparierte Kopie wird gerade geschrieben.");
    if (start_ == nullptr)
        return QStringLiteral(
            "Nicht verfügbar: die Datei ist noch nicht gelesen, oder sie konnte nicht gelesen "
            "werden.");
    if (!start_->plan.empty())
        return {};
    QStringList left;
    for (const mpeg::UnrepairedFinding& finding : start_->plan.notRepaired)
        left.append(QString::fromStdString(mpeg::unrepairedText(finding, mpeg::Language::German)));
    if (left.isEmpty())
        return QStringLiteral(
            "Nichts zu reparieren: die Prüfung findet nichts, was eine Reparatur beheben könnte.");
    return QStringLiteral("Nichts zu reparieren. Es bleibt:\n%1").arg(left.join(QLatin1Char('\n')));
}

void RepairCommand::tellState() {
    if (const bool available = isAvailable(); available != available_) {
        available_ = available;
        emit availableChanged(available);
    }
    if (const QString reason = unavailableReason(); reason != reason_) {
        reason_ = reason;
        emit reasonChanged(reason);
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
    QString target;
    // Cancelling the save dialog goes back to the plan; cancelling the plan leaves the file alone.
    while (target.isEmpty()) {
        RepairDialog plan(*start, window_);
        if (plan.exec() != QDialog::Accepted || start != start_)
            return;
        target = askForTarget();
        // cppcheck-suppress knownConditionTrueFalse ; the save dialog's event loop may replace start_
        if (start != start_)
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

namespace {

// The save dialog of the repaired copy: a name it must not take is refused when the user chooses
// it, before the dialog's question whether to replace an existing file, and the dialog stays.
class TargetDialog : public QFileDialog {
public:
    TargetDialog(QWidget* parent, std::function<QString(const QString&)> refusal)
        : QFileDialog(parent, QStringLiteral("Reparierte Kopie speichern"))
        , refusal_(std::move(refusal)) {
        // Told once the press of the button is over, from the dialog's own loop.
        tell_.setSingleShot(true);
        tell_.setInterval(0);
        connect(&tell_, &QTimer::timeout, this, &TargetDialog::tellRefusal);
    }

    void accept() override {
        const QString chosen = selectedFiles().value(0);
        refused_ = chosen.isEmpty() ? QString() : refusal_(chosen);
        if (!refused_.isEmpty()) {
            tell_.start();
            return;
        }
        QFileDialog::accept();
    }

private:
    void tellRefusal() {
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), refused_, QMessageBox::Ok,
                        this);
        box.exec();
        // Back to the dialog, for another name.
        activateWindow();
    }

    std::function<QString(const QString&)> refusal_;
    QString refused_;
    QTimer tell_;
};

} // namespace

QString RepairCommand::askForTarget() const {
    TargetDialog dialog(window_, [this](const QString& target) { return refusal(target); });
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString proposed =
        proposedName(nativeName_, std::any_of(start_->plan.actions.begin(), start_->plan.actions.end(),
                                              [](const mpeg::RepairAction& action) {
                                                  return action.code == mpeg::RepairCode::UnwrapRiff;
                                              })
                                      ? start_->stream.firstFrame.layer
                                      : 0);
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// "NAME-repariert.EXT" in the file's folder. A RIFF file that the repair unwraps becomes a bare
// stream, named after its layer ("mp3" for Layer III) rather than as a WAVE file. Where the name
// would be longer than the folder takes (NAME_MAX bytes, 255 on most file systems), NAME is
// shortened, a whole character at a time, until it fits.
QString RepairCommand::proposedName(const std::string& nativeName, int unwrappedLayer) {
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(nativeName)));
    const QString suffix = unwrappedLayer > 0 ? QStringLiteral("mp%1").arg(unwrappedLayer) : file.suffix();
    const QString tail =
        QStringLiteral("-repariert") + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    const long most = pathconf(QFile::encodeName(file.absolutePath()).constData(), _PC_NAME_MAX);
    const qsizetype room = most > 0 ? static_cast<qsizetype>(most) : NAME_MAX;
    QString base = file.completeBaseName();
    while (!base.isEmpty() && QFile::encodeName(base + tail).size() > room) {
        base.chop(1);
        // A character outside the Basic Multilingual Plane is two UTF-16 units: both go.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return file.absoluteDir().filePath(base + tail);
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
    const QFileInfo written(target_);
    const QString name = written.fileName();
    if (outcome->written)
        tell(false,
             QStringLiteral("Die reparierte Kopie ist gespeichert und geprüft: „%1“ im Ordner „%2“.\n\n%3")
                 .arg(name, QDir::toNativeSeparators(written.absolutePath()), checkText(outcome->copyCheck)));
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
