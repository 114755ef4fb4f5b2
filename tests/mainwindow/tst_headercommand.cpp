// The header command through the real button and the real open-file dialog: what the read-outs
// show, when the scan button is offered, cancelling, and the failures a chosen file can bring.
#include "tests/mainwindow/WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

using namespace windowtest;

// Tests the header command by clicking Button1 while a driver answers the modal file dialog, then
// compares the whole window with what was expected. The tests that expect success go through
// runHeaderCommand, which returns an empty string when nothing went wrong; the cancel and failure
// tests queue their answers in a ModalDriver before the click, because the click does not return
// while a dialog is up. Those tests take a windowState snapshot beforehand and compare it
// afterwards, so a change in a read-out, the bitrate index, the scan button or the file name shows
// up. The data functions supply the rows, and all tests share the one window_ fixture.
class TestHeaderCommand : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function and, where there is data,
    // each row. One row's header therefore cannot leave Button2 enabled for the next.
    void init();
    void cleanup();

    void showsDecodedHeader_data();
    void showsDecodedHeader();
    void showsRealEncodings_data();
    void showsRealEncodings();
    void scanOfferedExactlyAfterSyncWord();
    void dialogAsConfigured();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void readFailureShowsBoxAndChangesNothing_data();
    void readFailureShowsBoxAndChangesNothing();

private:
    WindowFixture window_;
};

void TestHeaderCommand::init() {
    window_.open();
}

void TestHeaderCommand::cleanup() {
    window_.close();
}

void TestHeaderCommand::showsDecodedHeader_data() {
    // Values are streamed into a row in the order the columns are added here, while QFETCH finds
    // them by name and type. A new column needs a value at the same position in every row.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readOnly");
    // One entry per read-out, in the order editTexts returns them. A null QString marks a field
    // whose text the row does not fix.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("bitrateIndex");
    QTest::addColumn<bool>("scanOffered");

    // Most rows hold more than the header: only the first four bytes count.
    const QByteArray audio(600, '\x55');
    QTest::newRow("MPEG 1 Layer 3, 128 kbit/s, joint stereo")
        << hexBytes("FF FB 90 64") + audio << false
        << QStringList{"Sync ok", "MPEG 1",       "Layer 3", "No", "128 kBit/s", "44100 Hz", "No",
                       "No",      "Joint-Stereo", "12",      "No", "Yes",        "None"}
        << "9" << true;
    QTest::newRow("padding set, private clear, copyright set, original clear")
        << hexBytes("FF FB 92 68") + audio << false
        << QStringList{"Sync ok", "MPEG 1",       "Layer 3", "No",  "128 kBit/s", "44100 Hz", "Yes",
                       "No",      "Joint-Stereo", "12",      "Yes", "No",         "None"}
        << "9" << true;
    QTest::newRow("Layer 2 with CRC, dual channel, private bit, emphasis")
        << hexBytes("FF FC A1 89") + audio << false
        << QStringList{"Sync ok", "MPEG 1",       "Layer 2", "Yes", "192 kBit/s", "44100 Hz", "No",
                       "Yes",     "Dual-Channel", "4",       "Yes", "No",         "50/15 ms"}
        << "10" << true;
    // The smallest file that still holds a header. Its index 15 has no bitrate, so the read-out
    // shows -1 while Label14 still shows 15.
    QTest::newRow("exactly four bytes, read-only")
        << hexBytes("FF FB F0 03") << true
        << QStringList{"Sync ok", "MPEG 1", "Layer 3", "No", "-1 kBit/s", "44100 Hz",  "No",
                       "No",      "Stereo", "4",       "No", "No",        "CCITT j.17"}
        << "15" << true;
    // A missing sync word is no failure: the remaining bits are decoded and shown all the same,
    // and only the scan stays unavailable.
    QTest::newRow("all zero: no sync word")
        << QByteArray(8, '\0') << false
        << QStringList{"Sync nicht $FFF", "MPEG 2", "unknown", "Yes", "-1 kBit/s", "22050 Hz", "No", "No",
                       "Stereo",          "-1",     "No",      "No",  "None"}
        << "0" << false;
    // The bitrate of an MPEG 2 header is the decoder's own choice; every other field is fixed.
    QTest::newRow("ID3 tag: no sync word")
        << QByteArray("ID3\x03\x00\x00\x00\x00\x10\x00", 10) << false
        << QStringList{"Sync nicht $FFF", "MPEG 2", "Layer 2", "Yes", QString(),   "22050 Hz", "Yes", "Yes",
                       "Stereo",          "4",      "No",      "No",  "CCITT j.17"}
        << "3" << false;
}

void TestHeaderCommand::showsDecodedHeader() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, texts);
    QFETCH(QString, bitrateIndex);
    QFETCH(bool, scanOffered);

    const QString path = window_.fixture(QStringLiteral("audio.mp3"), bytes);
    // Read permission has to be enough for the command; asking for write access as well would be
    // refused here for an ordinary user.
    if (readOnly)
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    QCOMPARE(runHeaderCommand(window_.form(), path), QString());

    QStringList shown = editTexts(window_.form());
    // Blanks the shown text wherever the row holds a null QString, so one list comparison can
    // cover the rest. The test is isNull, not isEmpty: an expected empty text would still be
    // compared.
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].isNull())
            shown[i] = QString();
    }
    QCOMPARE(shown, texts);
    QCOMPARE(window_.form().Label14->text(), bitrateIndex);
    QCOMPARE(window_.form().Label14->size(), window_.form().Label14->sizeHint()); // sized to its new text
    QCOMPARE(window_.form().Button2->isEnabled(), scanOffered);
    QCOMPARE(window_.form().FileName(), path);
    // The tag is a plain char pointer, so wrapping the literal in QByteArray compares contents,
    // not addresses. Renaming that row without changing this line would silently stop the picture
    // from being kept.
    if (QTest::currentDataTag() == QByteArray("MPEG 1 Layer 3, 128 kbit/s, joint stereo"))
        keepPicture(window_.form(), QStringLiteral("window-after-header.png"));
}

void TestHeaderCommand::showsRealEncodings_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("bitrateIndex");

    QTest::newRow("lame, 128 kbit/s joint stereo")
        << "l3_44100_128_joint.mp3"
        << QStringList{"Sync ok", "MPEG 1",       "Layer 3", "No", "128 kBit/s", "44100 Hz", "No",
                       "No",      "Joint-Stereo", "12",      "No", "Yes",        "None"}
        << "9";
    QTest::newRow("lame, 192 kbit/s stereo, copyright")
        << "l3_48000_192_stereo_copyright.mp3"
        << QStringList{"Sync ok", "MPEG 1", "Layer 3", "No",  "192 kBit/s", "48000 Hz", "No",
                       "No",      "Stereo", "4",       "Yes", "Yes",        "None"}
        << "11";
    QTest::newRow("twolame, dual channel with CRC")
        << "l2_44100_192_dual_crc.mp2"
        << QStringList{"Sync ok", "MPEG 1",       "Layer 2", "Yes", "192 kBit/s", "44100 Hz", "No",
                       "Yes",     "Dual-Channel", "4",       "Yes", "No",         "50/15 ms"}
        << "10";
    // Joint stereo shows 4 here, but 12 in the Layer 3 row above, so that read-out depends on the
    // layer as well as on the mode.
    QTest::newRow("twolame, joint stereo")
        << "l2_48000_128_joint.mp2"
        << QStringList{"Sync ok", "MPEG 1",       "Layer 2", "No", "128 kBit/s", "48000 Hz", "No",
                       "No",      "Joint-Stereo", "4",       "No", "Yes",        "None"}
        << "8";
}

void TestHeaderCommand::showsRealEncodings() {
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    QFETCH(QString, bitrateIndex);

    const QString path = QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(file);
    // Skipping ends the current row only; the encodings that are present are still checked.
    if (!QFile::exists(path))
        QSKIP("this encoding is not among the test data");
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    QCOMPARE(editTexts(window_.form()), texts);
    QCOMPARE(window_.form().Label14->text(), bitrateIndex);
    QVERIFY(window_.form().Button2->isEnabled());
}

void TestHeaderCommand::scanOfferedExactlyAfterSyncWord() {
    const QString good = window_.fixture(QStringLiteral("good.mp3"), goodHeader());
    const QString zeros = window_.fixture(QStringLiteral("zeros.bin"), QByteArray(4, '\0'));
    const QString tagged = window_.fixture(QStringLiteral("tagged.mp3"), QByteArray("ID3\x03\x00\x00", 6));
    // The sync word is twelve set bits. FF E3 begins with FFE, eleven set bits and a zero, so it
    // must be turned down although it misses by a single bit.
    const QString badNibble = window_.fixture(QStringLiteral("nibble.bin"), hexBytes("FF E3 90 64"));

    QVERIFY(!window_.form().Button2->isEnabled());
    // Together with the disabled start, the steps cover all four transitions of the button: off to
    // off, off to on, on to off, and on to on.
    const QList<QPair<QString, bool>> steps{{zeros, false}, {good, true},       {tagged, false}, {good, true},
                                            {good, true},   {badNibble, false}, {good, true}};
    for (const auto& [path, offered] : steps) {
        QCOMPARE(runHeaderCommand(window_.form(), path), QString());
        QVERIFY2(window_.form().Button2->isEnabled() == offered, qPrintable(QFileInfo(path).fileName()));
    }
}

void TestHeaderCommand::dialogAsConfigured() {
    const QString first = window_.fixture(QStringLiteral("first.mp3"), goodHeader());
    ModalDriver driver;
    // Answers are used up in order: the first click picks the file, the second cancels. Cancelling
    // is enough there, as only the name proposed on opening matters.
    driver.chooseFile(first).cancelFile();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    // The dialog belongs to the window, lists every file and takes a typed name of a missing one;
    // the driver answered it, so it was modal.
    QFileDialog* dialog = window_.form().OpenDialog1;
    QCOMPARE(dialog->parent(), &window_.form());
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // Either form hides no file from the user.
    QVERIFY(dialog->nameFilters().isEmpty() || dialog->nameFilters() == QStringList{"All Files (*)"});

    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    // The second time it comes up, it holds the file chosen the first time.
    QCOMPARE(driver.proposedFiles().size(), 2);
    QCOMPARE(driver.proposedFiles().at(1), first);
}

void TestHeaderCommand::cancelChangesNothing_data() {
    QTest::addColumn<QByteArray>("before"); // what was chosen before; empty: nothing yet

    // An empty value skips the earlier header command, so this row cancels in a freshly opened
    // window.
    QTest::newRow("nothing chosen yet") << QByteArray();
    QTest::newRow("after a header with sync word") << hexBytes("FF FB 90 64");
    QTest::newRow("after a header without") << hexBytes("49 44 33 03");
}

void TestHeaderCommand::cancelChangesNothing() {
    QFETCH(QByteArray, before);

    if (!before.isEmpty())
        QCOMPARE(runHeaderCommand(window_.form(), window_.fixture(QStringLiteral("before.mp3"), before)),
                 QString());
    // Taken after the earlier choice and before the cancelled one, so it includes the file name,
    // which cancelling must not replace.
    const WindowState expected = windowState(window_.form());

    ModalDriver driver;
    driver.cancelFile();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(windowState(window_.form()), expected);
}

namespace {
// Rows carry these values as int, which a QTest column takes as it stands; the test casts them
// back.
enum class Failure { MissingFile, MissingFolder, ThreeBytes, Empty };
}

void TestHeaderCommand::readFailureShowsBoxAndChangesNothing_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("message");

    // Each earlier header leaves the button in a different state, sync enabled and noSync
    // disabled. Running a failure after both shows that it neither switches the scan on nor off.
    const QByteArray sync = hexBytes("FF FB 90 64");
    const QByteArray noSync = QByteArray(4, '\0');
    const QString notFound = QStringLiteral("Datei nicht gefunden.");
    const QString pastEnd = QStringLiteral("Versuch hinter dem Dateiende zu lesen.");
    QTest::newRow("missing file, scan offered") << int(Failure::MissingFile) << sync << notFound;
    QTest::newRow("missing file, scan not offered") << int(Failure::MissingFile) << noSync << notFound;
    QTest::newRow("missing folder") << int(Failure::MissingFolder) << sync << "Ungültiger Dateiname.";
    QTest::newRow("three bytes, scan offered") << int(Failure::ThreeBytes) << sync << pastEnd;
    QTest::newRow("three bytes, scan not offered") << int(Failure::ThreeBytes) << noSync << pastEnd;
    QTest::newRow("empty file") << int(Failure::Empty) << sync << pastEnd;
}

void TestHeaderCommand::readFailureShowsBoxAndChangesNothing() {
    QFETCH(int, failure);
    QFETCH(QByteArray, before);
    QFETCH(QString, message);

    QCOMPARE(runHeaderCommand(window_.form(), window_.fixture(QStringLiteral("before.mp3"), before)),
             QString());
    WindowState expected = windowState(window_.form());

    QString chosen;
    switch (static_cast<Failure>(failure)) {
    case Failure::MissingFile:
        chosen = window_.filePath(QStringLiteral("missing.mp3"));
        break;
    case Failure::MissingFolder:
        chosen = window_.filePath(QStringLiteral("no such folder/missing.mp3"));
        break;
    case Failure::ThreeBytes:
        // These three bytes hold a complete sync word and bitrate index, and only the fourth is
        // missing. A partial header must still not reach the read-outs.
        chosen = window_.fixture(QStringLiteral("short.mp3"), hexBytes("FF FB 90"));
        break;
    case Failure::Empty:
        chosen = window_.fixture(QStringLiteral("empty.mp3"), QByteArray());
        break;
    }

    ModalDriver driver;
    // The file dialog comes first and the error box second, both within the single click below.
    driver.chooseFile(chosen).closeBox();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    const BoxSeen& box = driver.boxes().first();
    QCOMPARE(box.text, message);
    QCOMPARE(box.title, QStringLiteral("Mpegheader"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(box.modality, Qt::ApplicationModal);

    // Nothing on the window changed, but the dialog names the new file from now on.
    expected.fileName = chosen;
    QCOMPARE(windowState(window_.form()), expected);
    QVERIFY(window_.form().isVisible());
}

// The return value becomes the exit code, by which a test runner sees failures. The moc include
// has to follow the class, since Q_OBJECT is used in a source file here.
int main(int argc, char* argv[]) {
    return runTests<TestHeaderCommand>(argc, argv);
}

#include "tst_headercommand.moc"
