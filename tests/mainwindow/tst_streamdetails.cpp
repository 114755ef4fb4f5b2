// The stream details window: what it shows for a file (what `mpegheader-cli --details` prints),
// its errors, how it follows the current file, and that a walk over a large file stops when the
// window closes or another file comes.
#include "mainwindow/StreamDetailsWindow.h"
#include "tests/mainwindow/WindowTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace windowtest;

namespace {

const QString DetailsEntry = QStringLiteral("Stream-Details …");

// An ID3v2.3 tag of 1024 bytes in all: the ten-byte header, whose size field holds the 1014
// bytes after it as a synchsafe number (7 * 128 + 118), then padding.
QByteArray id3Tag() {
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x07\x76", 10);
    tag.append(QByteArray(1014, '\0'));
    return tag;
}

} // namespace

class TestStreamDetails : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTaggedFile();
    void showsVerdictAndFindingsFirst();
    void showsFailureInWindow_data();
    void showsFailureInWindow();
    void followsCurrentFile();
    void staysWithItsFileWhenClosed();

    void closingStopsWalk();
    void anotherFileStopsWalk();
    void closingFormEndsWalk();
    void closingFormEndsWalkWaitingForPipe();
    void pipeIsRefusedAsOnCommandLine();

private:
    QString hugeFile();
    // Opens the window through the form's context menu; returns it.
    StreamDetailsWindow* openDetails();

    WindowFixture window_;
};

void TestStreamDetails::init() {
    window_.open();
}

void TestStreamDetails::cleanup() {
    window_.close();
}

// 64 GiB with a frame header at the start and zero bytes after it, stored sparse. The prober
// searches zero bytes at 0.3 to 2 GB/s on these machines: a walk to the end takes half a minute
// or more, far longer than QTRY_ waits.
QString TestStreamDetails::hugeFile() {
    return window_.sparseFixture(QStringLiteral("huge.mp3"), goodHeader(), Q_INT64_C(64) << 30);
}

StreamDetailsWindow* TestStreamDetails::openDetails() {
    ModalDriver driver;
    driver.chooseMenuEntry(DetailsEntry);
    openContextMenu(window_.form().Label1, {2, 2});
    if (!driver.problems().isEmpty())
        qWarning("%s", qPrintable(driver.problems()));
    return window_.form().detailsWindow();
}

void TestStreamDetails::showsTaggedFile() {
    QFile audio(
        QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(QStringLiteral("l3_44100_128_joint.mp3")));
    QVERIFY(audio.open(QIODevice::ReadOnly));
    const QString path = window_.fixture(QStringLiteral("tagged.mp3"), id3Tag() + audio.readAll());
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    QCOMPARE(window_.form().Edit1->text(), QStringLiteral("Sync nicht $FFF")); // offset 0 holds the tag

    StreamDetailsWindow* details = openDetails();
    QVERIFY(details != nullptr);
    QSignalSpy ended(details, &StreamDetailsWindow::walkEnded);
    QVERIFY(details->isVisible());
    QCOMPARE(details->windowTitle(), QStringLiteral("Stream-Details – tagged.mp3"));
    QVERIFY(ended.count() == 1 || ended.wait());
    QVERIFY(!details->isBusy());

    // The first frame behind the tag, and all nine frames that ffprobe -count_frames counts in
    // the encoding.
    const QStringList lines = details->text().split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("First Frame:          1024")));
    QVERIFY(lines.contains(QStringLiteral("Frames:               9")));
    QVERIFY(lines.contains(QStringLiteral("Tags:                 ID3v2.3 at 0, 1024 bytes")));
    // Everything the command line's details report holds, read-only, in a fixed-pitch font.
    QCOMPARE(details->text(), detailsReportOf(path));
    auto* view = details->findChild<QPlainTextEdit*>();
    QVERIFY(view->isReadOnly());
    QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(QFontInfo(view->font()).fixedPitch());

    QGuiApplication::clipboard()->clear();
    QPushButton* copy = nullptr;
    for (auto* button : details->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Kopieren"))
            copy = button;
    }
    QVERIFY(copy != nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), details->text());
    keepPicture(window_.form(), QStringLiteral("window-with-details.png"));
    const QString folder = qEnvironmentVariable("MPEGHEADER_PICTURE_DIR");
    if (!folder.isEmpty())
        details->grab().save(QDir(folder).filePath(QStringLiteral("stream-details.png")));
}

// A file with two breaks in its chain of frames (tests/data/README.md): the verdict and the
// findings stand at the top, before the header and the stream figures.
void TestStreamDetails::showsVerdictAndFindingsFirst() {
    const QString path =
        QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(QStringLiteral("stream/sync_losses.mp3"));
    window_.form().openFile(QFile::encodeName(path).toStdString());
    StreamDetailsWindow* details = openDetails();
    QVERIFY(details != nullptr);
    QTRY_VERIFY(!details->isBusy());

    const QString text = details->text();
    QVERIFY2(text.startsWith(QStringLiteral(
                 "Check\n"
                 "Verdict:              errors\n"
                 "Findings:             error    sync-loss at 2089 (2): 100 bytes skipped at 2089; 2 sync "
                 "losses in all\n"
                 "                      error    reservoir-underflow at 5751 (2): 2 Layer III frames reach "
                 "back into the bit reservoir further than the frames before hold (a cut or a splice); the "
                 "first at 5751\n"
                 "                      info     no-gapless-info: no encoder delay and padding: gapless "
                 "players cannot cut the encoder's silence\n"
                 "\n"
                 "File:          ")),
             qPrintable(text));
    QCOMPARE(text, detailsReportOf(path));
}

void TestStreamDetails::showsFailureInWindow_data() {
    QTest::addColumn<int>("breakage"); // 0: removed, 1: replaced by a folder, 2: cut to three bytes
    QTest::addColumn<QString>("message");

    QTest::newRow("file removed") << 0 << "Datei nicht gefunden.";
    QTest::newRow("file became a folder") << 1 << "Dateizugriff verweigert.";
    QTest::newRow("file cut short") << 2 << "Versuch hinter dem Dateiende zu lesen.";
}

void TestStreamDetails::showsFailureInWindow() {
    QFETCH(int, breakage);
    QFETCH(QString, message);

    const QString path = window_.fixture(QStringLiteral("audio.mp3"), scanFile({30, 31}));
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    QVERIFY(QFile::remove(path));
    if (breakage == 1)
        QVERIFY(QDir().mkdir(path));
    if (breakage == 2)
        window_.fixture(QStringLiteral("audio.mp3"), hexBytes("FF FB 90"));

    ModalDriver driver; // no box: the window tells
    StreamDetailsWindow* details = openDetails();
    QTRY_VERIFY(!details->isBusy());
    QCOMPARE(details->text(), message);
    QCOMPARE(driver.problems(), QString());
    QVERIFY(window_.form().isVisible());
}

void TestStreamDetails::followsCurrentFile() {
    const QString first = window_.fixture(QStringLiteral("first.mp3"), scanFile({30}));
    const QString second =
        QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(QStringLiteral("l2_48000_128_joint.mp2"));
    QCOMPARE(runHeaderCommand(window_.form(), first), QString());
    StreamDetailsWindow* details = openDetails();
    QTRY_VERIFY(!details->isBusy());
    QCOMPARE(details->text(), detailsReportOf(first));

    // Chosen in the dialog, even when its header cannot be read.
    const QString broken = window_.fixture(QStringLiteral("broken.mp3"), hexBytes("FF"));
    ModalDriver driver;
    driver.chooseFile(broken).closeBox();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(details->windowTitle(), QStringLiteral("Stream-Details – broken.mp3"));
    QTRY_VERIFY(!details->isBusy());
    QCOMPARE(details->text(), QStringLiteral("Versuch hinter dem Dateiende zu lesen."));

    // Named elsewhere (a drop, the command line).
    window_.form().openFile(QFile::encodeName(second).toStdString());
    QCOMPARE(details->windowTitle(), QStringLiteral("Stream-Details – l2_48000_128_joint.mp2"));
    QTRY_VERIFY(!details->isBusy());
    QCOMPARE(details->text(), detailsReportOf(second));
    // The name as given, in the header's first line after the check section.
    QVERIFY(details->text().contains(QStringLiteral("\n\nFile:          ") + second + QLatin1Char('\n')));
}

void TestStreamDetails::staysWithItsFileWhenClosed() {
    const QString first = window_.fixture(QStringLiteral("first.mp3"), scanFile({30}));
    const QString second = window_.fixture(QStringLiteral("second.mp3"), scanFile({40}));
    QCOMPARE(runHeaderCommand(window_.form(), first), QString());
    StreamDetailsWindow* details = openDetails();
    QTRY_VERIFY(!details->isBusy());
    details->close();

    // A closed window reads nothing; opened again, it shows the current file.
    QCOMPARE(runHeaderCommand(window_.form(), second), QString());
    QCOMPARE(details->windowTitle(), QStringLiteral("Stream-Details – first.mp3"));
    QVERIFY(!details->isBusy());
    QCOMPARE(openDetails(), details);
    QVERIFY(details->isVisible());
    QCOMPARE(details->windowTitle(), QStringLiteral("Stream-Details – second.mp3"));
    QTRY_VERIFY(!details->isBusy());
    QCOMPARE(details->text(), detailsReportOf(second));
}

void TestStreamDetails::closingStopsWalk() {
    QCOMPARE(runHeaderCommand(window_.form(), hugeFile()), QString());
    StreamDetailsWindow* details = openDetails();
    QVERIFY(details->isBusy());
    // While it reads, the window says so.
    auto* busy = details->findChild<QLabel*>();
    QVERIFY(busy->isVisible());
    QCOMPARE(busy->text(), QStringLiteral("Datei wird gelesen …"));
    for (auto* button : details->findChildren<QPushButton*>())
        QCOMPARE(button->isEnabled(), button->text() != QStringLiteral("Kopieren"));
    keepPicture(window_.form(), QStringLiteral("window-while-details-read.png"));
    const QString folder = qEnvironmentVariable("MPEGHEADER_PICTURE_DIR");
    if (!folder.isEmpty())
        details->grab().save(QDir(folder).filePath(QStringLiteral("stream-details-busy.png")));

    details->close();
    QVERIFY(!details->isBusy());
    // The walk ends at the prober's next stop check, long before the end of the file.
    QTRY_COMPARE(details->runningWalks(), std::size_t{0});
    QCOMPARE(details->text(), QString());
}

void TestStreamDetails::anotherFileStopsWalk() {
    QCOMPARE(runHeaderCommand(window_.form(), hugeFile()), QString());
    StreamDetailsWindow* details = openDetails();
    QVERIFY(details->isBusy());

    const QString small = window_.fixture(QStringLiteral("small.mp3"), scanFile({30}));
    QCOMPARE(runHeaderCommand(window_.form(), small), QString());
    QTRY_COMPARE(details->runningWalks(), std::size_t{0});
    QCOMPARE(details->text(), detailsReportOf(small));
}

void TestStreamDetails::closingFormEndsWalk() {
    QCOMPARE(runHeaderCommand(window_.form(), hugeFile()), QString());
    StreamDetailsWindow* details = openDetails();
    QVERIFY(details->isBusy());
    window_.form().close();
    QVERIFY(!details->isVisible());
    QTRY_COMPARE(details->runningWalks(), std::size_t{0});
}

// A pipe whose writer sends nothing more: the details wait for its header, and closing the window
// must still end their walk, which the window's end waits for.
void TestStreamDetails::closingFormEndsWalkWaitingForPipe() {
    const QString fifo = window_.filePath(QStringLiteral("pipe"));
    PipeWriter writer(fifo);
    writer.send(goodHeader());
    QCOMPARE(runHeaderCommand(window_.form(), fifo), QString());
    StreamDetailsWindow* details = openDetails();
    QVERIFY(details->isBusy());
    window_.form().close();
    QVERIFY(!details->isVisible());
    QTRY_COMPARE(details->runningWalks(), std::size_t{0});
    QVERIFY(!writer.watchdogFired());
}

// A pipe hands out its bytes once. The details read its header and would have to read it again
// from the start for the walk: they refuse, with the command line's words, instead of walking the
// stream from where the header read left it.
void TestStreamDetails::pipeIsRefusedAsOnCommandLine() {
    // 20 frames of MPEG 1 Layer 3 at 128 kbit/s and 44100 Hz, 417 bytes each, from offset 0.
    QByteArray frame = goodHeader();
    frame.append(QByteArray(417 - frame.size(), '\0'));
    const QByteArray stream = frame.repeated(20);
    const QString file = window_.fixture(QStringLiteral("stream.mp3"), stream);
    const QStringList fileReport = detailsReportOf(file).split(QLatin1Char('\n'));
    QVERIFY(fileReport.contains(QStringLiteral("First Frame:          0")));
    QVERIFY(fileReport.contains(QStringLiteral("Frames:               20")));

    const QString fifo = window_.filePath(QStringLiteral("pipe"));
    PipeWriter writer(fifo);
    writer.send(goodHeader()); // for the header command
    QCOMPARE(runHeaderCommand(window_.form(), fifo), QString());
    // The writer stays: a pipe that no one holds open any more loses what it holds.
    writer.send(stream);
    ModalDriver driver; // no box: the window tells
    StreamDetailsWindow* details = openDetails();
    QTRY_VERIFY(!details->isBusy());
    QCOMPARE(details->text(),
             QStringLiteral("E/A-Fehler 29. Stream details need a seekable file, not a pipe."));
    // The overview shows the message alone: no graphs, no table of frames that are not there.
    const auto* problem = details->findChild<QLabel*>(QStringLiteral("problem"));
    QVERIFY(problem != nullptr);
    QCOMPARE(problem->text(), details->text());
    QVERIFY(!details->findChild<QWidget*>(QStringLiteral("streamPanes"))->isVisibleTo(details));
    QCOMPARE(driver.problems(), QString());
    QVERIFY(!writer.watchdogFired());
}

int main(int argc, char* argv[]) {
    return runTests<TestStreamDetails>(argc, argv);
}

#include "tst_streamdetails.moc"
