/*
 * Drives the main window the way a user would and checks what it shows. A command blocks inside
 * the mouse click that starts it, so the test queues its answers in a ModalDriver beforehand, and
 * the driver's timer plays them from within the nested event loops of the dialogs. Drivers nest
 * through a shared list in which the last one made is in charge. WindowFixture must be opened
 * before its window or folder is used; PipeWriter shares an atomic descriptor between the test and
 * its threads. The remaining functions build scan input with known results, read the window back,
 * and run the command line tool for comparison.
 */
#include "tests/mainwindow/WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRgb>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace windowtest {

// Shared by the drivers of the process; poll() lets the last entry act and keeps the others quiet
// until that one is destroyed.
QList<ModalDriver*> ModalDriver::live_;

ModalDriver::ModalDriver() {
    live_.append(this);
    // Polls for the dialog; 10 ms keeps the loop light while a dialog waits for its answer.
    timer_.setInterval(10);
    // The timer fires inside whichever event loop is running, so poll() also runs while a dialog's
    // exec() holds up the code that opened it.
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::poll);
    timer_.start();
}

ModalDriver::~ModalDriver() {
    // Hands control back to the driver made before this one, whose next poll() finds itself last
    // again.
    live_.removeOne(this);
}

ModalDriver& ModalDriver::chooseFile(const QString& path) {
    // The cast needs no check: poll() runs a FileDialog step only on a widget that qobject_cast
    // has found to be a QFileDialog. The other steps rely on the same match of kinds.
    steps_.append({Kind::FileDialog, [this, path](QWidget* modal) {
                       answerFileDialog(static_cast<QFileDialog*>(modal), path, QDialogButtonBox::Open);
                   }});
    return *this;
}

ModalDriver& ModalDriver::saveFile(const QString& path) {
    steps_.append({Kind::FileDialog, [this, path](QWidget* modal) {
                       answerFileDialog(static_cast<QFileDialog*>(modal), path, QDialogButtonBox::Save);
                   }});
    return *this;
}

ModalDriver& ModalDriver::replaceFile(const QString& path) {
    steps_.append({Kind::FileDialog, [this, path](QWidget* modal) {
                       answerReplace(static_cast<QFileDialog*>(modal), path);
                   }});
    // Queued as a second step because the question is a widget of its own: the first poll types
    // the name and schedules the press, a later one finds the box and answers it.
    steps_.append({Kind::MessageBox, [this](QWidget* modal) {
                       answerBox(static_cast<QMessageBox*>(modal), QMessageBox::Yes);
                   }});
    return *this;
}

ModalDriver& ModalDriver::refusedFile(const QString& path) {
    // Unlike saveFile(), this does not go through pressDialogButton(), which would treat a dialog
    // that is still open after the press as a fault and dismiss it.
    steps_.append({Kind::FileDialog, [this, path](QWidget* modal) {
                       auto* dialog = static_cast<QFileDialog*>(modal);
                       if (!typeFileName(dialog, path))
                           return;
                       if (QPushButton* save = saveButton(dialog))
                           QTest::mouseClick(save, Qt::LeftButton);
                   }});
    return closeBox();
}

ModalDriver& ModalDriver::answerDialog(const QString& name, std::function<void(QDialog*)> look,
                                       QDialogButtonBox::StandardButton press) {
    steps_.append({Kind::Dialog,
                   [this, look = std::move(look), press](QWidget* modal) {
                       auto* dialog = static_cast<QDialog*>(modal);
                       if (look)
                           look(dialog);
                       // `look` may have closed the dialog itself; pressing a button after that
                       // would act on a dialog that is already done.
                       if (press != QDialogButtonBox::NoButton && dialog->isVisible())
                           pressDialogButton(dialog, press);
                   },
                   name});
    return *this;
}

ModalDriver& ModalDriver::chooseMenuEntry(const QString& entry) {
    steps_.append({Kind::Menu, [this, entry](QWidget* popup) {
                       answerMenu(static_cast<QMenu*>(popup), entry);
                   }});
    return *this;
}

ModalDriver& ModalDriver::closeMenu() {
    steps_.append({Kind::Menu, [this](QWidget* popup) {
                       answerMenu(static_cast<QMenu*>(popup), QString());
                   }});
    return *this;
}

ModalDriver& ModalDriver::cancelFile() {
    steps_.append({Kind::FileDialog, [this](QWidget* modal) {
                       auto* dialog = static_cast<QFileDialog*>(modal);
                       // value(0) yields an empty string when nothing is selected, so
                       // proposedFiles_ still gains one entry for this dialog and stays in step
                       // with the order of the dialogs.
                       proposedFiles_.append(dialog->selectedFiles().value(0));
                       pressDialogButton(dialog, QDialogButtonBox::Cancel);
                   }});
    return *this;
}

ModalDriver& ModalDriver::closeBox() {
    steps_.append({Kind::MessageBox, [this](QWidget* modal) {
                       answerBox(static_cast<QMessageBox*>(modal));
                   }});
    return *this;
}

// Runs on every timer tick and handles at most one widget: a menu first, else the active modal
// widget. The widget is matched against the first queued step and no later one, so a dialog that
// comes out of order is noted as unexpected and dismissed, while the step stays queued and shows
// up in problems().
void ModalDriver::poll() {
    // A command run from inside another one (a scan started during a scan) brings its own
    // driver; its dialogs are that driver's to answer.
    if (live_.last() != this || pollMenu())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    // A user answers a dialog once it has come up and has the keyboard; until then the dialog
    // may still move the focus and the selection around.
    if (modal == nullptr || !modal->isVisible() || QApplication::activeWindow() != modal)
        return;
    const bool isFileDialog = qobject_cast<QFileDialog*>(modal) != nullptr;
    const bool isBox = qobject_cast<QMessageBox*>(modal) != nullptr;
    if (!steps_.isEmpty()) {
        const Kind next = steps_.first().kind;
        // File dialogs and message boxes are QDialogs too, so they are ruled out here; a step for
        // a named dialog must not take one of them even if the object names agree.
        const bool isNamedDialog = qobject_cast<QDialog*>(modal) != nullptr && !isFileDialog && !isBox &&
                                   modal->objectName() == steps_.first().name;
        if ((next == Kind::FileDialog && isFileDialog) || (next == Kind::MessageBox && isBox) ||
            (next == Kind::Dialog && isNamedDialog)) {
            // Taken off the queue before it acts: the action can start an event loop of its own,
            // and a poll in there must see the following step, not this one again. The copy also
            // keeps the function object alive while it runs.
            const Step step = steps_.takeFirst();
            step.act(modal);
            return;
        }
    }
    const auto* box = qobject_cast<QMessageBox*>(modal);
    // Notes the class name and, for a message box, its text, so that a failed test says which
    // widget got in the way.
    unexpected_.append(QStringLiteral("unexpected %1%2")
                           .arg(QString::fromLatin1(modal->metaObject()->className()),
                                box != nullptr ? QStringLiteral(" \"%1\"").arg(box->text()) : QString()));
    dismiss(modal);
}

// A context menu is a popup, not a modal widget; it runs its own loop until it is answered.
bool ModalDriver::pollMenu() {
    // Returns true whenever a visible menu was found, expected or not, and poll() then leaves the
    // modal widget for a later tick.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible())
        return false;
    if (!steps_.isEmpty() && steps_.first().kind == Kind::Menu) {
        const Step step = steps_.takeFirst();
        step.act(menu);
    } else {
        unexpected_.append(QStringLiteral("unexpected menu"));
        menu->close();
    }
    return true;
}

// Records the whole menu before acting on it, so menus() has an entry even when the wanted one is
// missing. An empty `entry` means close without choosing.
void ModalDriver::answerMenu(QMenu* menu, const QString& entry) {
    MenuSeen seen;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
        // The shortcut is added to the recorded entry only; `enabled` and the comparison with
        // `entry` use the plain action text. An action "Copy" with Ctrl+C is listed as "Copy", a
        // tab and "Ctrl+C", but is chosen by "Copy".
        if (!action->shortcut().isEmpty())
            text += QLatin1Char('\t') + action->shortcut().toString();
        seen.entries.append(text);
        if (action->isEnabled() && !action->isSeparator())
            seen.enabled.append(action->text());
        // If several actions carry the same text, the last one wins.
        if (!entry.isEmpty() && action->text() == entry)
            chosen = action;
    }
    menus_.append(seen);
    if (entry.isEmpty()) {
        menu->close();
        return;
    }
    if (chosen == nullptr || !chosen->isEnabled()) {
        unexpected_.append(QStringLiteral("the menu has no enabled entry \"%1\"").arg(entry));
        menu->close();
        return;
    }
    // Click the entry where the menu draws it, as the user does. The command it starts runs
    // inside the click and may bring a dialog of its own: click from outside this poll, which
    // must be free to run again and answer that dialog.
    const QPoint at = menu->actionGeometry(chosen).center();
    // With the menu as context object, the click is dropped if the menu is destroyed first. The
    // position is copied because this function has returned by the time the click runs.
    QTimer::singleShot(0, menu, [menu, at] { QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at); });
}

void ModalDriver::answerFileDialog(QFileDialog* dialog, const QString& path,
                                   QDialogButtonBox::StandardButton confirm) {
    if (typeFileName(dialog, path))
        pressDialogButton(dialog, confirm);
}

void ModalDriver::answerReplace(QFileDialog* dialog, const QString& path) {
    if (!typeFileName(dialog, path))
        return;
    QPushButton* save = saveButton(dialog);
    if (save == nullptr)
        return;
    // The question comes inside the press, in a loop of its own: press from outside this poll,
    // which must be free to run again and answer it.
    QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
}

// Notes the name the dialog proposes, then types the full name into its name field, as a user may;
// selectFile() would leave the field alone while it has the focus.
bool ModalDriver::typeFileName(QFileDialog* dialog, const QString& path) {
    // Read before the name is typed, since typing replaces the proposal.
    proposedFiles_.append(dialog->selectedFiles().value(0));
    // This is the object name of the field in Qt's own widget-based file dialog; a native dialog
    // has no such child and ends in the branch below.
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameField == nullptr) {
        unexpected_.append(QStringLiteral("the dialog has no file name field"));
        dismiss(dialog);
        return false;
    }
    if (!nameField->hasFocus())
        QTest::mouseClick(nameField, Qt::LeftButton);
    // Replaces the whole text at once, so nothing of the proposed name is left in front of or
    // behind the path.
    nameField->setText(path);
    return true;
}

QPushButton* ModalDriver::saveButton(QFileDialog* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QPushButton* save = buttons != nullptr ? buttons->button(QDialogButtonBox::Save) : nullptr;
    if (save == nullptr) {
        unexpected_.append(QStringLiteral("the dialog has no Save button"));
        dismiss(dialog);
    }
    return save;
}

// Presses one of the dialog's own buttons, as the user would; a dialog that stays open is noted
// and dismissed.
void ModalDriver::pressDialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    // A missing button takes the same way out as a press without effect: the dialog is still
    // visible, so the fault is noted and the dialog dismissed, which lets the blocked command go
    // on.
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QPushButton* button = buttons != nullptr ? buttons->button(which) : nullptr;
    if (button != nullptr)
        QTest::mouseClick(button, Qt::LeftButton);
    if (dialog->isVisible()) {
        unexpected_.append(QStringLiteral("the dialog stayed open after pressing %1")
                               .arg(button != nullptr ? button->text() : QStringLiteral("a missing button")));
        dismiss(dialog);
    }
}

void ModalDriver::answerBox(QMessageBox* box, QMessageBox::StandardButton press) {
    // Copied before the press, because the box may be gone once the command goes on.
    BoxSeen seen{box->text(), box->windowTitle(), box->icon(), {}, box->windowModality()};
    for (QAbstractButton* button : box->buttons())
        seen.buttons.append(box->standardButton(button));
    boxes_.append(seen);
    // button() returns null when the box lacks the wanted button; the box is then still visible
    // and is dismissed below.
    if (QAbstractButton* button = box->button(press))
        QTest::mouseClick(button, Qt::LeftButton);
    if (box->isVisible())
        dismiss(box);
}

void ModalDriver::dismiss(QWidget* modal) {
    // done() ends the exec() loop of a dialog with Rejected, as Cancel would; other widgets have
    // no result and are just closed.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(QDialog::Rejected);
    else
        modal->close();
}

// Call this once the command has returned, since steps still queued count as dialogs that never
// came. Faults noted on the way come first, then the leftover steps in their order, joined with ";
// ".
QString ModalDriver::problems() const {
    QStringList all = unexpected_;
    for (const Step& step : steps_)
        all.append(step.kind == Kind::FileDialog   ? QStringLiteral("no open-file dialog came")
                   : step.kind == Kind::MessageBox ? QStringLiteral("no message box came")
                   : step.kind == Kind::Dialog     ? QStringLiteral("no dialog \"%1\" came").arg(step.name)
                                                   : QStringLiteral("no menu came"));
    return all.join(QStringLiteral("; "));
}

void WindowFixture::open(Wait wait) {
    QCoreApplication::setApplicationName(ApplicationTitle(QStringLiteral("mpegheader")));
    // Kept so that a later show() waits for the same state.
    wait_ = wait;
    folder_ = std::make_unique<QTemporaryDir>();
    // QVERIFY returns from this function on failure, so the window is not made then and form() has
    // nothing to refer to.
    QVERIFY(folder_->isValid());
    form_ = std::make_unique<TForm1>();
    show();
}

void WindowFixture::show() {
    form_->show();
    if (wait_ == Wait::Active)
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    else
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void WindowFixture::close() {
    // The window goes first, so that it no longer exists when the files it was showing are
    // removed.
    form_.reset();
    // QTemporaryDir cannot name entries that are not UTF-8; remove them by their bytes.
    if (folder_ != nullptr)
        std::filesystem::remove_all(QFile::encodeName(folder_->path()).toStdString());
    // The folder is already gone by now. The pointer is null afterwards, which makes a second
    // close() skip the removal.
    folder_.reset();
}

QString WindowFixture::folderPath() const {
    return folder_->path();
}

QString WindowFixture::filePath(const QString& name) const {
    return folder_->filePath(name);
}

QString WindowFixture::fixture(const QString& name, const QByteArray& data) const {
    const QString path = filePath(name);
    // `name` may hold subfolders: "a/b.mp3" makes "a" first. The result is not looked at here,
    // because the write below fails if the folder is missing.
    QDir().mkpath(QFileInfo(path).path());
    if (!writeFile(path, data))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QString WindowFixture::sparseFixture(const QString& name, const QByteArray& start, qint64 size) const {
    const QString path = fixture(name, start);
    QFile file(path);
    // Growing a file by resize() writes no data, so the added range reads as zeros. A size below
    // that of `start` would cut `start` off.
    if (!file.resize(size))
        qFatal("cannot make the sparse fixture %s", qPrintable(path));
    return path;
}

QString runHeaderCommand(TForm1& form, const QString& path) {
    // Made before the click, which returns only when the command is over; the dialog is answered
    // while mouseClick() is still running.
    ModalDriver driver;
    driver.chooseFile(path);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    return driver.problems();
}

QString runScanCommand(TForm1& form) {
    // Has no steps, so any dialog or menu during the scan becomes a problem. When started from
    // within another scan, this driver is the last in the list and answers in place of the outer
    // one.
    ModalDriver driver;
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    return driver.problems();
}

// Steers the scan from the paint signals it causes. With nestAt 3 and at 10, the paint of column 3
// posts a second scan, the next paint of column 10 posts `stop`, and a paint of column 16 or later
// closes the window. With nestAt -1 the first stage is left out.
StoppedScan scanStoppedAt(TForm1& form, int nestAt, int at, const std::function<void()>& stop) {
    StoppedScan scan;
    bool innerStarted = false;
    const QMetaObject::Connection watcher =
        QObject::connect(form.Bars1, &TBars::OnPaint, &form, [&](TBars* bars) {
            if (bars->BarValue() == 0)
                return; // a paint that is not one of the scan's
            if (nestAt >= 0 && !innerStarted && bars->BarIndex() == nestAt) {
                innerStarted = true;
                // Posted instead of called, so the inner scan starts from the event loop and not
                // in the middle of the paint signal.
                QTimer::singleShot(0, &form, [&] { scan.innerProblems = runScanCommand(form); });
            } else if ((nestAt < 0 || innerStarted) && !scan.stopped && bars->BarIndex() == at) {
                // Set when the stop is posted, not when it has run, so repeated paints of column
                // `at` post it once.
                scan.stopped = true;
                QTimer::singleShot(0, &form, stop);
            } else if (scan.stopped && bars->BarIndex() > at + 5) {
                form.close();
            }
        });
    scan.problems = runScanCommand(form);
    // The handler refers to local variables of this function and must not outlive them.
    QObject::disconnect(watcher);
    return scan;
}

PipeWriter::PipeWriter(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Fails when the path already exists, so each pipe needs a name of its own. The mode gives
    // access to the owner alone.
    if (::mkfifo(name.constData(), 0600) != 0)
        qFatal("cannot make the pipe %s", name.constData());
    // Opened for reading too, so that the open neither waits for a reader nor fails for want of
    // one, and a reader that goes never makes a write fail.
    descriptor_ = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0)
        qFatal("cannot open the pipe %s", name.constData());
    watchdog_ = std::jthread([this](const std::stop_token& stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is never true, so the wait ends in two ways: a stop request, which wakes
        // it at once, or 10 s after the thread began to wait.
        wake.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; });
        if (!stop.stop_requested()) {
            // Set before the close: send() may find the descriptor gone at any moment and then
            // looks at this flag to tell the watchdog's close from a wrong call.
            fired_ = true;
            closeOnce();
        }
    });
}

PipeWriter::~PipeWriter() {
    // The feeder exists only after sendAllAndClose(). Both threads are joined before the last
    // closeOnce(), since they use this object's members.
    if (feeder_.joinable()) {
        feeder_.request_stop();
        feeder_.join();
    }
    watchdog_.request_stop();
    watchdog_.join();
    closeOnce();
}

void PipeWriter::sendAllAndClose(const QByteArray& data) {
    feeder_ = std::jthread([this, data](const std::stop_token& stop) {
        qsizetype sent = 0;
        while (sent < data.size() && !stop.stop_requested()) {
            const int descriptor = descriptor_;
            if (descriptor < 0)
                return; // the watchdog ended the pipe
            pollfd room{descriptor, POLLOUT, 0};
            // The 100 ms limit brings the loop back to its condition even if nobody reads, so a
            // stop request from the destructor is noticed soon.
            if (::poll(&room, 1, 100) <= 0)
                continue;
            const ssize_t written =
                ::write(descriptor, data.constData() + sent, static_cast<std::size_t>(data.size() - sent));
            // A write may take just part of the data: of 100000 bytes an empty 64 KiB pipe takes
            // 65536, and the next round goes on from there with 34464. A failed write leaves
            // `sent` alone and is tried again.
            if (written > 0)
                sent += written;
        }
        closeOnce();
    });
}

void PipeWriter::send(const QByteArray& data) {
    const int descriptor = descriptor_;
    if (descriptor < 0 && fired_)
        return; // the test fails on watchdogFired()
    // The pipe must take everything in one write; a partial write counts as failure, as does
    // sending after close().
    if (descriptor < 0 || ::write(descriptor, data.constData(), static_cast<std::size_t>(data.size())) !=
                              static_cast<ssize_t>(data.size()))
        qFatal("cannot write %lld bytes into the pipe", static_cast<long long>(data.size()));
}

void PipeWriter::close() {
    closeOnce();
}

void PipeWriter::closeOnce() {
    // The exchange hands the descriptor to exactly one caller and -1 to the rest. Closing it twice
    // could hit an unrelated file that has been given the same number since.
    const int descriptor = descriptor_.exchange(-1);
    if (descriptor >= 0)
        ::close(descriptor);
}

QStringList editTexts(const TForm1& form) {
    QStringList texts;
    // Goes by the numbers of the fields, the order in which goodHeaderTexts() lists its texts.
    for (const QLineEdit* edit :
         {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6, form.Edit7, form.Edit8,
          form.Edit9, form.Edit10, form.Edit11, form.Edit12, form.Edit13})
        texts.append(edit->text());
    return texts;
}

WindowState windowState(const TForm1& form) {
    // Fills the struct by position, so this order must follow the order of its fields.
    return {editTexts(form), form.Label14->text(), form.Button2->isEnabled(), form.FileName()};
}

char* toString(const WindowState& state) {
    const QString text =
        QStringLiteral("edits [%1], Label14 \"%2\", Button2 %3, file \"%4\"")
            .arg(state.edits.join(QStringLiteral(", ")), state.label14,
                 state.button2Enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                 state.fileName);
    // QtTest frees the text of a toString() with delete[], which fits the new[] inside qstrdup().
    return qstrdup(text.toUtf8().constData());
}

QByteArray goodHeader() {
    return hexBytes("FF FB 90 64");
}

QByteArray hexBytes(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// The run is 417 minus the position of the last non-filler byte. For run 5 that byte is at 412,
// and bytes 413 to 415 alternate between 0xFF and 0x00. For run 2 it is at 415 and the loop does
// nothing; for run 417 it is at 0 and bytes 1 to 415 are filler. Below 2 the position would leave
// the measured range.
QByteArray blockWithFillRun(int run) {
    constexpr int Size = 417;
    QByteArray block(Size, '\x55');
    const int last = Size - run; // the last byte that is not filler, 0 when bytes 1..415 all are
    for (int i = last + 1; i <= Size - 2; ++i)
        block[i] = (i % 2 == 0) ? '\x00' : '\xFF';
    block[last] = '\x41';
    block[Size - 1] = '\x41';
    return block;
}

// Runs {2, 5} with a tail of 10 give 2 * 417 + 10 = 844 bytes.
QByteArray scanFile(const QList<int>& runs, int tail) {
    QByteArray data;
    data.reserve(static_cast<qsizetype>(runs.size()) * 417 + tail);
    for (int run : runs)
        data.append(blockWithFillRun(run));
    data.append(QByteArray(tail, '\x41'));
    const QByteArray header = goodHeader();
    // The smaller size is the limit, so data shorter than a header takes just its first bytes and
    // empty data stays empty.
    for (int i = 0; i < std::min<qsizetype>(header.size(), data.size()); ++i)
        data[i] = header[i];
    return data;
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // Comparing the count makes a short write a failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

bool writeRaw(const std::string& path, const QByteArray& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(data.constData(), data.size());
    return static_cast<bool>(out);
}

bool writeSparseFile(const QString& path, const QByteArray& start, qint64 size) {
    QFile file(path);
    // The order matters: writeFile() truncates the file and has closed it again before the resize
    // extends it by name.
    return writeFile(path, start) && file.resize(size);
}

QStringList goodHeaderTexts() {
    return {QStringLiteral("Sync ok"), QStringLiteral("MPEG 1"),     QStringLiteral("Layer 3"),
            QStringLiteral("No"),      QStringLiteral("128 kBit/s"), QStringLiteral("44100 Hz"),
            QStringLiteral("No"),      QStringLiteral("No"),         QStringLiteral("Joint-Stereo"),
            QStringLiteral("12"),      QStringLiteral("No"),         QStringLiteral("Yes"),
            QStringLiteral("None")};
}

QString scaleText(qint64 blocksPerColumn) {
    return QStringLiteral("Ein Teilstrich = %1 MPEG Blöcke").arg(blocksPerColumn);
}

// Column 0 holds 2, column 69 holds 71, and column 70 starts over at 2. The last column would hold
// 2 + 659 % 70 = 31; its 33 sets it apart from the pattern.
QList<int> shrinkingScanValues() {
    QList<int> values;
    for (int column = 0; column < 660; ++column)
        values << (column == 659 ? 33 : 2 + column % 70);
    return values;
}

void scanWhileGraphShrinks(WindowFixture& window) {
    TForm1& form = window.form();
    form.resize(672, 330);
    // Lets the new window size reach the graph before its width is checked.
    QCoreApplication::processEvents();
    QCOMPARE(form.Bars1->width(), 660);
    QList<int> runs;
    for (int value : shrinkingScanValues())
        runs << 2 << value;
    // 660 columns with two runs each make 1320 blocks. The check also stops the function here if
    // the header command brought a problem, before any scan starts.
    QCOMPARE(runHeaderCommand(form, window.fixture(QStringLiteral("audio.mp3"), scanFile(runs))), QString());

    bool resized = false;
    const QMetaObject::Connection resizer =
        QObject::connect(form.Bars1, &TBars::OnPaint, &form, [&form, &resized](TBars* bars) {
            if (!resized && bars->BarIndex() == 5 && bars->BarValue() != 0) {
                resized = true;
                // Posted, so the window shrinks from the event loop between paints and not inside
                // the paint signal.
                QTimer::singleShot(0, &form, [&form] { form.resize(472, 330); });
            }
        });
    const QString problems = runScanCommand(form);
    // Done before the checks, because a failing QCOMPARE returns at once and would leave the
    // handler connected with a reference to the dead `resized`.
    QObject::disconnect(resizer);
    QCOMPARE(problems, QString());
    QVERIFY(resized);
}

// Walks each column upwards from the bottom. With 5 red rows under 75 black ones, y goes from 80
// to 75, which gives height 5, and then to 0. An all-black column reads 0; any other colour stops
// y above 0 and gives -1.
QList<int> barHeights(const QImage& picture) {
    // In this format pixel() returns opaque values, which compare equal to those of qRgb()
    // whatever format the picture came in.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb black = qRgb(0, 0, 0);
    QList<int> heights;
    for (int x = 0; x < image.width(); ++x) {
        int y = image.height();
        while (y > 0 && image.pixel(x, y - 1) == red)
            --y;
        const int height = image.height() - y;
        while (y > 0 && image.pixel(x, y - 1) == black)
            --y;
        heights.append(y == 0 ? height : -1);
    }
    return heights;
}

QList<int> shownBarHeights(const TForm1& form) {
    return barHeights(form.Bars1->grab().toImage());
}

void openContextMenu(QWidget* widget, QPoint pos) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    QApplication::sendEvent(widget, &event);
}

QString toolTipAt(QWidget* widget, QPoint pos) {
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Plays the three events of a drag in their order. A refused enter ends it, as a real drag would
// not go on to a drop there.
bool dropUrls(QWidget* widget, QPoint pos, const QList<QUrl>& urls, Qt::DropActions offered) {
    // As file managers offer files: their addresses, also as text.
    QMimeData data;
    data.setUrls(urls);
    QStringList names;
    for (const QUrl& url : urls)
        names.append(url.toString());
    data.setText(names.join(QLatin1Char('\n')));
    // The user holds Shift, which proposes a move: the window must take a copy all the same.
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // The events hold a pointer to `data`, not a copy, so it must stay alive until the drop is
    // done.
    QDragEnterEvent enter(pos, offered, &data, Qt::LeftButton, shift);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction)
        return false;
    QDragMoveEvent move(pos, offered, &data, Qt::LeftButton, shift);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(pos, offered, &data, Qt::LeftButton, shift);
    QApplication::sendEvent(widget, &drop);
    return move.isAccepted() && move.dropAction() == Qt::CopyAction && drop.isAccepted() &&
           drop.dropAction() == Qt::CopyAction;
}

QByteArray runCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(MPEGHEADER_CLI), arguments);
    // Waits at most 60 s. A crash or a failed start is fatal, but the exit code is not looked at,
    // so a run that reports an error by its code still returns its output.
    if (!cli.waitForFinished(60000) || cli.exitStatus() != QProcess::NormalExit)
        qFatal("mpegheader-cli did not run: %s", qPrintable(cli.errorString()));
    return cli.readAllStandardOutput();
}

QString detailsReportOf(const QString& path) {
    const QString checked =
        QString::fromUtf8(runCli({QStringLiteral("--check"), QStringLiteral("--deep"),
                                  QStringLiteral("--details"), QStringLiteral("--"), path}));
    // The + 1 skips the newline before "Check" and turns the -1 of a failed search into 0, which
    // the test `begin > 0` below rejects.
    const qsizetype begin = checked.indexOf(QStringLiteral("\nCheck\n")) + 1;
    // Points at the newline directly before "Stream", so the section keeps the end of its own last
    // line and the newline added below becomes the empty line.
    const qsizetype end = checked.indexOf(QStringLiteral("\nStream\n"), begin);
    const QString section = begin > 0 && end > begin ? checked.mid(begin, end - begin) : QString();
    return section + QLatin1Char('\n') +
           QString::fromUtf8(
               runCli({QStringLiteral("--details"), QStringLiteral("--map"), QStringLiteral("--"), path}));
}

void keepPicture(TForm1& form, const QString& name) {
    const QString folder = qEnvironmentVariable("MPEGHEADER_PICTURE_DIR");
    if (!folder.isEmpty())
        form.grab().save(QDir(folder).filePath(name));
}

} // namespace windowtest
