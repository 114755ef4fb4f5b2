#pragma once

#include "mainwindow/Application.h"
#include "mainwindow/TForm1.h"

#include <QByteArray>
#include <QDialogButtonBox>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QFileDialog;
class QMenu;

namespace windowtest {

// Bars1 at the window's smallest size, 472 × 330: 460 × 80 pixels.
constexpr int GraphWidth = 460;
constexpr int GraphHeight = 80;

// What a context menu offered before the driver answered it: every entry's text, with its
// shortcut after a tab where it has one ("-" for a separator), and the entries that were enabled.
struct MenuSeen {
    QStringList entries;
    QStringList enabled;
};

// What a message box showed before the driver closed it.
struct BoxSeen {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    Qt::WindowModality modality = Qt::NonModal;
};

// Answers the modal dialogs a command opens, in the order they are expected. A timer looks for
// QApplication::activeModalWidget() and so runs inside the dialog's own event loop; the command
// that opened the dialog goes on once the dialog is answered. A modal widget that comes when
// none (or another kind) is expected is recorded and dismissed, so a fault never hangs a test.
class ModalDriver : public QObject {
public:
    ModalDriver();
    ~ModalDriver() override;
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The open-file dialog: select path and confirm, as a user typing the name would.
    ModalDriver& chooseFile(const QString& path);
    // The open-file dialog: cancel it.
    ModalDriver& cancelFile();
    // A message box: note what it shows, then press its OK button.
    ModalDriver& closeBox();
    // A file dialog in save mode: type path and press its Save button.
    ModalDriver& saveFile(const QString& path);
    // A file dialog in save mode, for a name that exists: type path, press its Save button, and
    // answer the dialog's question whether to replace the file with Yes (a box, noted as
    // closeBox() notes it).
    ModalDriver& replaceFile(const QString& path);
    // A file dialog in save mode that refuses the name: type path, press its Save button, and
    // close the box that says why (noted as closeBox() notes it); the dialog stays open.
    ModalDriver& refusedFile(const QString& path);
    // A dialog of the tool's own, by its object name: let `look` see it, then press its button
    // `press`. With QDialogButtonBox::NoButton, `look` answers the dialog itself.
    ModalDriver& answerDialog(const QString& name, std::function<void(QDialog*)> look,
                              QDialogButtonBox::StandardButton press);
    // A context menu: note its entries, then click the one whose text is `entry`.
    ModalDriver& chooseMenuEntry(const QString& entry);
    // A context menu: note its entries, then close it without choosing.
    ModalDriver& closeMenu();

    // What went wrong: a step that never came, or a modal widget nobody expected. Empty when
    // every dialog came as planned.
    QString problems() const;

    const QList<BoxSeen>& boxes() const { return boxes_; }
    const QList<MenuSeen>& menus() const { return menus_; }
    // The file name each open-file dialog held when it came up.
    const QStringList& proposedFiles() const { return proposedFiles_; }

private:
    enum class Kind { FileDialog, MessageBox, Menu, Dialog };
    struct Step {
        Kind kind;
        std::function<void(QWidget*)> act;
        QString name = {}; // of a Dialog
    };

    void poll();
    bool pollMenu();
    void answerFileDialog(QFileDialog* dialog, const QString& path, QDialogButtonBox::StandardButton confirm);
    void answerReplace(QFileDialog* dialog, const QString& path);
    // Notes the name a file dialog proposes and types `path` into its name field; false, the
    // dialog dismissed and the fault noted, when it has none.
    bool typeFileName(QFileDialog* dialog, const QString& path);
    // A save dialog's Save button; nullptr, the dialog dismissed and the fault noted, without one.
    QPushButton* saveButton(QFileDialog* dialog);
    void answerMenu(QMenu* menu, const QString& entry);
    void answerBox(QMessageBox* box, QMessageBox::StandardButton press = QMessageBox::Ok);
    void pressDialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which);
    static void dismiss(QWidget* modal);

    static QList<ModalDriver*> live_; // the innermost last

    QTimer timer_;
    QList<Step> steps_;
    QList<BoxSeen> boxes_;
    QList<MenuSeen> menus_;
    QStringList proposedFiles_;
    QStringList unexpected_;
};

// The window under test and a temporary folder for its fixture files, both new for every test
// function. A test class holds one, calls open() from its init() slot and close() from its
// cleanup() slot; QtTest runs only the slots of the test class itself.
class WindowFixture {
public:
    // What open() and show() wait for once the window is shown: that it is on screen, or also
    // that it is active (keyboard shortcuts reach only the active window).
    enum class Wait { Exposed, Active };

    // Names the application as the tool names itself, makes the folder, then makes and shows a
    // new window. A failure fails the test function; an init() that goes on afterwards checks
    // QTest::currentTestFailed() first.
    void open(Wait wait = Wait::Exposed);
    // Shows the window again after a test closed it, and waits as open() did.
    void show();
    // Destroys the window, then the folder with everything in it.
    void close();

    TForm1& form() const { return *form_; }
    QString folderPath() const;
    // The path of `name` in the folder; the file need not exist.
    QString filePath(const QString& name) const;

    // Writes data to the file `name` in the folder, making the folders the name holds, and
    // returns its path. A fixture that cannot be written ends the test program.
    QString fixture(const QString& name, const QByteArray& data) const;
    // The same for a file of `size` bytes that starts with `start` and holds zero bytes after
    // it, stored sparse: gigabytes that cost no disk space.
    QString sparseFixture(const QString& name, const QByteArray& start, qint64 size) const;

private:
    Wait wait_ = Wait::Exposed;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TForm1> form_;
};

// Clicks Button1 and chooses path in the dialog; returns the driver's problems (empty when the
// dialog came and no box followed).
QString runHeaderCommand(TForm1& form, const QString& path);

// Clicks Button2 and expects no box; returns the driver's problems.
QString runScanCommand(TForm1& form);

// What scanStoppedAt() saw.
struct StoppedScan {
    QString problems;      // of the scan command
    QString innerProblems; // of the scan command started within it
    bool stopped = false;  // the stop came
};

// Runs the scan command on the current file, starting a second one from within it once the
// first has drawn column nestAt (none when nestAt is -1). Once the scan that started last has
// drawn column `at`, calls `stop` from the event loop, as a user acts between two blocks; should
// a scan draw a column more than 5 past `at` after that, the window is closed, so that a stop that
// ends nothing cannot hold up the test. Returns when every scan has ended.
StoppedScan scanStoppedAt(TForm1& form, int nestAt, int at, const std::function<void()>& stop);

// A named pipe and its writing end, held by the test: a read of the pipe finds a writer that has
// sent nothing yet, and gets what the test sends when it sends it. Should a read freeze the
// window all the same, a watchdog ends the pipe after 10 s (the reader then sees its end), so
// that the test fails instead of hanging.
class PipeWriter {
public:
    // Makes the pipe at `path` and opens its writing end. A failure ends the test program.
    explicit PipeWriter(const QString& path);
    ~PipeWriter();
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

    // Writes `data` into the pipe, which holds 64 KiB; more ends the test program.
    void send(const QByteArray& data);
    // Writes `data` into the pipe from a thread of its own, as fast as the reader takes it, and
    // then closes the pipe: for more than the pipe holds.
    void sendAllAndClose(const QByteArray& data);
    // The writer goes: once the pipe is empty, its reader sees the end.
    void close();
    // Whether the watchdog had to end the pipe.
    bool watchdogFired() const { return fired_; }

private:
    // Also reached from the watchdog's thread: whichever comes first closes.
    void closeOnce();

    std::atomic<int> descriptor_;
    std::atomic<bool> fired_ = false;
    std::jthread watchdog_;
    std::jthread feeder_;
};

// The thirteen read-outs, Edit1 to Edit13.
QStringList editTexts(const TForm1& form);

// Everything the header command may change, for before/after comparisons.
struct WindowState {
    QStringList edits;
    QString label14;
    bool button2Enabled = false;
    QString fileName;

    friend bool operator==(const WindowState&, const WindowState&) = default;
};
WindowState windowState(const TForm1& form);
char* toString(const WindowState& state); // for QCOMPARE

// The four bytes of a frame header: MPEG 1 Layer 3, 128 kbit/s, 44100 Hz, joint stereo.
QByteArray goodHeader();

// Bytes from a hex text such as "FF FB 90 64".
QByteArray hexBytes(const char* hex);

// One 417-byte block whose fill run is run (2 to 417): the last byte that is neither 0x00 nor
// 0xFF among bytes 415 down to 1 sits at 417 - run. Bytes 0 and 416, which the measure leaves
// out, are not filler.
QByteArray blockWithFillRun(int run);

// A file body of one block per run, then tail bytes that do not fill a block, with a good frame
// header over its first four bytes so that the header command enables the scan. Those header
// bytes are not filler, so a first block can show a run of at most 414.
QByteArray scanFile(const QList<int>& runs, int tail = 0);

// Writes data to path; false when it could not.
bool writeFile(const QString& path, const QByteArray& data);

// Writes data under a name given as raw bytes, which Qt's own file classes cannot always name.
bool writeRaw(const std::string& path, const QByteArray& data);

// Writes `start` to path and makes the file `size` bytes long with zero bytes stored sparse, so
// that gigabytes cost no disk space: a file whose reading takes longer than any test may.
bool writeSparseFile(const QString& path, const QByteArray& start, qint64 size);

// The thirteen read-outs for goodHeader().
QStringList goodHeaderTexts();

// What Label13 shows after a scan of blocksPerColumn blocks per column.
QString scaleText(qint64 blocksPerColumn);

// The graph shrinking while a scan draws it: widens the window until the graph is 660 pixels
// wide, shows the header of a file of 1320 blocks, two to a column, and scans it; once column 5
// is on screen the window goes back to its smallest size while the scan goes on. A failure fails
// the test function; check QTest::currentTestFailed() before going on.
void scanWhileGraphShrinks(WindowFixture& window);
// The values of that scan's 660 columns: 2 + column % 70, but 33 for the last. The first block
// of every column holds a run of 2.
QList<int> shrinkingScanValues();

// The heights of the red bars that an image of the bar graph shows, one per pixel column: red
// rows standing on the bottom edge below black ones. A column of any other make-up reads -1.
QList<int> barHeights(const QImage& image);
// The same for what the control shows on screen now.
QList<int> shownBarHeights(const TForm1& form);

// Asks `widget` for its context menu at `pos`, as a right click there does: the event goes to the
// widget and on to its parents until one takes it. Returns when the menu, and the command chosen
// from it, are done.
void openContextMenu(QWidget* widget, QPoint pos);

// The tooltip `widget` shows when the mouse rests at `pos`; empty when it shows none.
QString toolTipAt(QWidget* widget, QPoint pos);

// Drags `urls` onto `widget` at `pos` and drops them, as a file manager does, offering to copy
// or to move them: true when the window took the drop, as a copy.
bool dropUrls(QWidget* widget, QPoint pos, const QList<QUrl>& urls,
              Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction);

// Runs the built mpegheader-cli with `arguments` and returns its standard output; a failure to
// run it ends the test program.
QByteArray runCli(const QStringList& arguments);

// What the stream details window shows for the file at `path`, as the command line prints it:
// the check section of `mpegheader-cli --check --details` (from "Check" to the empty line before
// "Stream"), an empty line, then what `mpegheader-cli --details` prints.
QString detailsReportOf(const QString& path);

// Saves a picture of the window into the folder named by MPEGHEADER_PICTURE_DIR, when it is set,
// for a look by eye; does nothing otherwise.
void keepPicture(TForm1& form, const QString& name);

// Starts the test class under the tool's own application object, as the tool runs.
template <typename TestClass> int runTests(int argc, char* argv[]) {
    // Qt wants a private runtime folder of its own; give it one when the caller did not.
    QTemporaryDir runtimeFolder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeFolder.path().toLocal8Bit());
    TApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // Tests close windows; that must not end the application between test functions.
    application.setQuitOnLastWindowClosed(false);
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace windowtest
