// Inputs a user can pick that are not plain files with plain names: a named pipe, an endless
// device, and names with spaces, quotes, line breaks, a leading dash, non-ASCII letters or bytes
// that are not UTF-8. None may freeze the window or reach the file system altered.
#include "WindowTestSupport.h"

#include <QFile>
#include <string>
#include <sys/stat.h>

using namespace windowtest;

class TestOddInputs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pipeWithoutWriterReadsAsEmptyFile();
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
