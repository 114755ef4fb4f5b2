// Inputs a user can pick that are not plain files with plain names: a named pipe (without a
// writer, or with one that sends nothing for a while), an endless device, and names with spaces,
// quotes, line breaks, a leading dash, non-ASCII letters or bytes that are not UTF-8. None may
// freeze the window or reach the file system altered.
#include "tests/mainwindow/WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <functional>
#include <string>
#include <sys/stat.h>

using namespace windowtest;

namespace {

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget)
        : widget_(widget) {
        widget_->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget* widget_;
};

// What the window did while a command waited for a pipe: the turns of a timer, each asking the
// form to repaint, and the paint events that reached the form.
struct Waited {
    int ticks = 0;
    int paints = 0;
};

// Runs `command`, a click that ends up reading a pipe whose writer sends nothing. Once the
// command waits (it has not returned, and no dialog is up), a timer turns every 10 ms and asks
// the form to repaint; after ten turns and two paints it calls `act` (which sends data or
// closes the window) once.
Waited whileWaiting(TForm1& form, const std::function<void()>& command, const std::function<void()>& act) {
    Waited waited;
    PaintCounter paints(&form);
    bool running = true;
    bool acted = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &form, [&] {
        if (!running || QApplication::activeModalWidget() != nullptr)
            return;
        if (++waited.ticks == 1)
            paints.count = 0; // from the wait on
        form.update();
        if (!acted && waited.ticks >= 10 && paints.count >= 2) {
            acted = true;
            act();
        }
    });
    timer.start();
    command();
    running = false;
    waited.paints = paints.count;
    return waited;
}

QByteArray testData(const QString& name) {
    QFile file(QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the test data %s", qPrintable(name));
    return file.readAll();
}

} // namespace

class TestOddInputs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pipeWithoutWriterReadsAsEmptyFile();
    void silentPipeKeepsWindowAlive_data();
    void silentPipeKeepsWindowAlive();
    void laterChoiceOutlivesWaitingHeaderRead();
    void scanKeyWaitsForWaitingHeaderRead();
    void endlessDeviceScansUntilWindowCloses();
    void awkwardNamesReachFileSystemUnchanged_data();
    void awkwardNamesReachFileSystemUnchanged();
    void ambiguousUnreadableNameIsNotGuessed();

private:
    WindowFixture window_;
};

void TestOddInputs::init() {
    window_.open();
}

void TestOddInputs::cleanup() {
    window_.close();
}

// Opening a pipe nobody writes to would wait for a writer for ever; it reads as empty instead.
void TestOddInputs::pipeWithoutWriterReadsAsEmptyFile() {
    const QString fifo = window_.filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const WindowState before = windowState(window_.form());

    ModalDriver driver;
    driver.chooseFile(fifo).closeBox();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton); // returns: the window did not freeze
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.boxes().first().text, QStringLiteral("Versuch hinter dem Dateiende zu lesen."));

    WindowState expected = before;
    expected.fileName = fifo;
    QCOMPARE(windowState(window_.form()), expected);
}

void TestOddInputs::silentPipeKeepsWindowAlive_data() {
    QTest::addColumn<bool>("scan"); // the scan command; otherwise the header command
    QTest::addColumn<bool>("data"); // the writer sends data at last; otherwise the window is closed

    QTest::newRow("header, window closed") << false << false;
    QTest::newRow("header, data at last") << false << true;
    QTest::newRow("scan, window closed") << true << false;
    QTest::newRow("scan, data at last") << true << true;
}

// A pipe whose writer has sent nothing yet: while a command waits for it, the window repaints
// and takes events. Closing the window ends the wait, and the command with it, without a box;
// data that come at last go the way of a file's.
void TestOddInputs::silentPipeKeepsWindowAlive() {
    QFETCH(bool, scan);
    QFETCH(bool, data);
    TForm1& form = window_.form();
    const QString fifo = window_.filePath(QStringLiteral("pipe"));
    PipeWriter writer(fifo);
    const QString encoding = QStringLiteral("l3_44100_128_joint.mp3");
    const QList<int> runs{30, 31, 32};
    if (scan) {
        // The pipe becomes the current file: its header is there at once.
        writer.send(goodHeader());
        QCOMPARE(runHeaderCommand(form, fifo), QString());
        QVERIFY(form.Button2->isEnabled());
    }
    const QByteArray sent = scan ? scanFile(runs) : testData(encoding);
    const WindowState before = windowState(form);

    ModalDriver driver;
    if (!scan)
        driver.chooseFile(fifo);
    const Waited waited = whileWaiting(
        form, [&] { QTest::mouseClick(scan ? form.Button2 : form.Button1, Qt::LeftButton); },
        [&] {
            if (data) {
                writer.send(sent);
                writer.close();
            } else {
                form.close();
            }
        });
    QCOMPARE(driver.problems(), QString()); // no box
    QVERIFY(!writer.watchdogFired());
    QVERIFY2(waited.ticks >= 10, qPrintable(QStringLiteral("%1 turns while waiting").arg(waited.ticks)));
    QVERIFY2(waited.paints >= 2, qPrintable(QStringLiteral("%1 paints while waiting").arg(waited.paints)));
    QCOMPARE(form.isVisible(), data);

    if (!scan && !data) {
        WindowState expected = before;
        expected.fileName = fifo;
        QCOMPARE(windowState(form), expected);
    } else if (!scan) {
        // The header as the file itself gives it.
        const WindowState fromPipe = windowState(form);
        QCOMPARE(runHeaderCommand(form, QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(encoding)),
                 QString());
        QCOMPARE(fromPipe.edits, editTexts(form));
        QCOMPARE(fromPipe.label14, form.Label14->text());
        QCOMPARE(fromPipe.button2Enabled, form.Button2->isEnabled());
        QCOMPARE(fromPipe.fileName, fifo);
    } else {
        // A pipe has no size: one block per column, as many as came.
        QCOMPARE(form.Label13->text(), scaleText(0));
        const QList<int> bars = data ? runs : QList<int>{};
        QCOMPARE(barHeights(form.Bars1->image()), bars + QList<int>(GraphWidth - bars.size(), 0));
    }
}

// While a pipe keeps the header read waiting, the user chooses another file, whose header shows;
// what the pipe sends later must not take its place.
void TestOddInputs::laterChoiceOutlivesWaitingHeaderRead() {
    TForm1& form = window_.form();
    const QString fifo = window_.filePath(QStringLiteral("pipe"));
    PipeWriter writer(fifo);
    const QString file = window_.fixture(QStringLiteral("audio.mp3"), scanFile({30}));

    ModalDriver driver;
    driver.chooseFile(fifo);
    QString innerProblems = QStringLiteral("the other file was never chosen");
    whileWaiting(
        form, [&] { QTest::mouseClick(form.Button1, Qt::LeftButton); },
        [&] {
            innerProblems = runHeaderCommand(form, file);
            writer.send(hexBytes("00 00 00 00"));
            writer.close();
        });
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(innerProblems, QString());
    QVERIFY(!writer.watchdogFired());
    QCOMPARE(windowState(form), (WindowState{goodHeaderTexts(), QStringLiteral("9"), true, file}));
}

// After a file whose header enables the scan, the user chooses a pipe whose writer sends nothing
// yet. While the header read waits for it, F5 and the menu's scan entry are not available: a
// scan would read the very pipe the header read waits on and take its bytes. Button2 keeps the
// form's rule and follows the last decode.
void TestOddInputs::scanKeyWaitsForWaitingHeaderRead() {
    TForm1& form = window_.form();
    QCOMPARE(runHeaderCommand(form, window_.fixture(QStringLiteral("audio.mp3"), scanFile({30, 31}))),
             QString());
    QVERIFY(form.Button2->isEnabled());
    const QString fifo = window_.filePath(QStringLiteral("pipe"));
    PipeWriter writer(fifo);
    // MPEG 2 Layer 3 at 64 kbit/s and 22050 Hz, mono: another header than the file's.
    const QByteArray header = hexBytes("FF F3 80 C4");

    ModalDriver driver;
    driver.chooseFile(fifo).closeMenu();
    bool buttonEnabled = false;
    whileWaiting(
        form, [&] { QTest::mouseClick(form.Button1, Qt::LeftButton); },
        [&] {
            buttonEnabled = form.Button2->isEnabled();
            openContextMenu(form.Label1, {2, 2});
            // Shortcuts reach the active window only; off screen the closed dialog does not give it
            // back.
            form.activateWindow();
            if (QTest::qWaitForWindowActive(&form))
                QTest::keyClick(form.Button1, Qt::Key_F5);
            writer.send(header + scanFile({50}));
            writer.close();
        });
    QCOMPARE(driver.problems(), QString()); // no box: the header read got the pipe's bytes
    QVERIFY(!writer.watchdogFired());
    QVERIFY(buttonEnabled);
    QCOMPARE(driver.menus().size(), 1);
    QVERIFY(driver.menus().first().entries.contains(QStringLiteral("Analysiere Redundanz\tF5")));
    QVERIFY(!driver.menus().first().enabled.contains(QStringLiteral("Analysiere Redundanz")));
    QCOMPARE(form.Label13->text(), QStringLiteral("Label13")); // no scan ran
    QCOMPARE(form.FileName(), fifo);
    QCOMPARE(form.Edit2->text(), QStringLiteral("MPEG 2"));
    QCOMPARE(form.Edit6->text(), QStringLiteral("22050 Hz"));
}

// /dev/zero never ends: its scan runs until the window is closed, which ends it.
void TestOddInputs::endlessDeviceScansUntilWindowCloses() {
    const QString zero = QStringLiteral("/dev/zero");
    if (!QFile::exists(zero))
        QSKIP("this system has no /dev/zero");

    // Its header has no sync word, so the header command leaves the scan button disabled; the
    // button is enabled by hand to start a scan of the endless input.
    QCOMPARE(runHeaderCommand(window_.form(), zero), QString());
    QCOMPARE(window_.form().Edit1->text(), QStringLiteral("Sync nicht $FFF"));
    window_.form().Button2->setEnabled(true);

    constexpr int CloseAt = 5;
    bool closed = false;
    connect(window_.form().Bars1, &TBars::OnPaint, this, [&](TBars* bars) {
        if (bars->BarValue() != 0 && bars->BarIndex() == CloseAt && !closed) {
            closed = true;
            QTimer::singleShot(0, &window_.form(), [this] { window_.form().close(); });
        }
    });
    QCOMPARE(runScanCommand(window_.form()), QString()); // returns once the close has ended the scan

    QVERIFY(closed);
    QVERIFY(!window_.form().isVisible());
    // A device has no size: every block is a column of its own, all of them filler.
    QCOMPARE(window_.form().Label13->text(), QStringLiteral("Ein Teilstrich = 0 MPEG Blöcke"));
    QCOMPARE(window_.form().Bars1->BarIndex(), CloseAt);
    QCOMPARE(barHeights(window_.form().Bars1->image()).mid(0, CloseAt + 2), QList<int>(CloseAt + 1, 79) << 0);
}

void TestOddInputs::awkwardNamesReachFileSystemUnchanged_data() {
    QTest::addColumn<QByteArray>("folder"); // a folder under the temporary one, as bytes; may be empty
    QTest::addColumn<QByteArray>("name");   // the file's name as bytes

    QTest::newRow("spaces") << QByteArray() << QByteArray("two  spaces .mp3");
    // Double quotes are left out: Qt's own file dialog reads them as separators between names.
    QTest::newRow("single quotes") << QByteArray() << QByteArray("it's 'quoted'.mp3");
    QTest::newRow("line break") << QByteArray() << QByteArray("first\nsecond.mp3");
    QTest::newRow("leading dash") << QByteArray() << QByteArray("-rf.mp3");
    QTest::newRow("shell characters") << QByteArray() << QByteArray("$(echo x) `y` *.mp3");
    QTest::newRow("non-ASCII letters") << QByteArray() << QByteArray("Ärger über Öl – 日本.mp3");
    QTest::newRow("Latin-1 name") << QByteArray()
                                  << QByteArray("\xc4rger \xfc"
                                                "ber.mp3");
    QTest::newRow("Latin-1 folder") << QByteArray("M\xfcll") << QByteArray("plain.mp3");
    QTest::newRow("Latin-1 folder and name") << QByteArray("M\xfcll") << QByteArray("\xd6l.mp3");
}

void TestOddInputs::awkwardNamesReachFileSystemUnchanged() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);

    std::string path = QFile::encodeName(window_.folderPath()).toStdString();
    if (!folder.isEmpty()) {
        path += '/' + folder.toStdString();
        QCOMPARE(::mkdir(path.c_str(), 0700), 0);
    }
    path += '/' + name.toStdString();
    QVERIFY(writeRaw(path, scanFile({30, 31, 32})));

    // The dialog hands over the name as Qt reads it, U+FFFD standing for bytes that are not UTF-8.
    const QString shownName = QFile::decodeName(QByteArray::fromStdString(path));
    QCOMPARE(runHeaderCommand(window_.form(), shownName), QString());
    QCOMPARE(editTexts(window_.form()), goodHeaderTexts());
    QVERIFY(window_.form().Button2->isEnabled());

    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(window_.form().Label13->text(), QStringLiteral("Ein Teilstrich = 0 MPEG Blöcke"));
    QCOMPARE(shownBarHeights(window_.form()).mid(0, 4), (QList<int>{30, 31, 32, 0}));
}

// Two names that differ only in bytes Qt cannot read look the same in the dialog; rather than
// open one of them on a guess, the window reports the file as missing.
void TestOddInputs::ambiguousUnreadableNameIsNotGuessed() {
    const std::string folder = QFile::encodeName(window_.folderPath()).toStdString();
    QVERIFY(writeRaw(folder + "/a\xff.mp3", scanFile({30})));
    QVERIFY(writeRaw(folder + "/a\xfe.mp3", scanFile({40})));
    const WindowState before = windowState(window_.form());

    const QString shownName = QFile::decodeName(QByteArray::fromStdString(folder + "/a\xff.mp3"));
    ModalDriver driver;
    driver.chooseFile(shownName).closeBox();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.boxes().first().text, QStringLiteral("Datei nicht gefunden."));
    QCOMPARE(windowState(window_.form()).edits, before.edits);
}

int main(int argc, char* argv[]) {
    return runTests<TestOddInputs>(argc, argv);
}

#include "tst_oddinputs.moc"
