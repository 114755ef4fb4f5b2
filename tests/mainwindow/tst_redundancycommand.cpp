// The redundancy command through the real Button2: the scale label, the bars as the graph's
// pixels show them, scans over earlier ones, failures, a scan started inside a scan, resizing
// and closing the window while a scan runs.
#include "tests/mainwindow/WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

using namespace windowtest;

namespace {

// What the graph shows for the given column values: a bar at most one pixel lower than the
// graph, nothing in the columns beyond them.
QList<int> shown(const QList<int>& values) {
    QList<int> heights(GraphWidth, 0);
    for (int column = 0; column < values.size() && column < GraphWidth; ++column)
        heights[column] = std::min(values[column], GraphHeight - 1);
    return heights;
}

// How many of this process's open descriptors name the file at `path`: one per scan reading it.
int openDescriptors(const QString& path) {
    const QString file = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    int count = 0;
    for (const QString& entry : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += QFileInfo(descriptors.filePath(entry)).symLinkTarget() == file ? 1 : 0;
    return count;
}

} // namespace

class TestRedundancyCommand : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawsLargestRunOfEachGroup_data();
    void drawsLargestRunOfEachGroup();
    void drawsRealEncoding();
    void paintsEachBarAsItIsReported();
    void laterScanKeepsBarsBeyondItsEnd_data();
    void laterScanKeepsBarsBeyondItsEnd();
    void scansDialogFileAfterFailedHeaderRead();
    void failureKeepsWhatWasShown_data();
    void failureKeepsWhatWasShown();
    void scanWithinScanRunsToItsEndThenOuterResumes();
    void scansNestNoDeeperThanLimit();
    void resizeDuringScanRefitsGraph();
    void closeEndsRunningScans_data();
    void closeEndsRunningScans();
    void scanRunsAgainAfterWindowReopened();

private:
    QString hugeFile();

    WindowFixture window_;
};

void TestRedundancyCommand::init() {
    window_.open();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(window_.form().Bars1->size(), QSize(GraphWidth, GraphHeight));
}

void TestRedundancyCommand::cleanup() {
    window_.close();
}

// 5 GiB with a frame header at the start and nothing but zero bytes after it, stored sparse:
// a scan of it runs far longer than any test may take.
QString TestRedundancyCommand::hugeFile() {
    return window_.sparseFixture(QStringLiteral("huge.mp3"), goodHeader(), Q_INT64_C(5) << 30);
}

void TestRedundancyCommand::drawsLargestRunOfEachGroup_data() {
    QTest::addColumn<QList<int>>("runs"); // one per block
    QTest::addColumn<int>("tail");        // bytes after the last full block
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QList<int>>("heights");

    // Around the graph's height: 78 fits, 79 is the tallest bar, 80 and more are cut to it.
    const QList<int> singles{2, 417, 80, 79, 78, 3, 40, 2, 200, 77};
    QTest::newRow("fewer blocks than columns: one block each")
        << singles << 100 << scaleText(0) << shown({2, 79, 79, 79, 78, 3, 40, 2, 79, 77});

    // 921 blocks over 460 columns: groups of two, and the 921st block is left over.
    QList<int> pairs;
    QList<int> largest;
    for (int column = 0; column < GraphWidth; ++column) {
        const int a = 2 + column % 60;
        const int b = 2 + column * 7 % 70;
        pairs << a << b;
        largest << std::max(a, b);
    }
    pairs[918] = 5;
    pairs[919] = 6;
    largest[459] = 6;
    pairs << 417; // a group never completed is never drawn
    QTest::newRow("two blocks per column, the larger counts") << pairs << 0 << scaleText(2) << shown(largest);

    // 1000 blocks over 460 columns: 500 groups of two; columns 459 to 499 all land on the last
    // pixel column, and the last of them stays.
    QList<int> beyond;
    QList<int> values;
    for (int column = 0; column < 500; ++column) {
        const int value = column < 459 ? 2 + column % 70 : column < 499 ? 70 : 25;
        beyond << value << 2;
        values << value;
    }
    values.resize(GraphWidth);
    values[459] = 25;
    QTest::newRow("more groups than columns") << beyond << 300 << scaleText(2) << shown(values);

    QTest::newRow("exactly one block") << QList<int>{50} << 0 << scaleText(0) << shown({50});
    QTest::newRow("shorter than one block") << QList<int>{} << 416 << scaleText(0) << shown({});
}

void TestRedundancyCommand::drawsLargestRunOfEachGroup() {
    QFETCH(QList<int>, runs);
    QFETCH(int, tail);
    QFETCH(QString, scale);
    QFETCH(QList<int>, heights);

    QCOMPARE(
        runHeaderCommand(window_.form(), window_.fixture(QStringLiteral("audio.mp3"), scanFile(runs, tail))),
        QString());
    QVERIFY(window_.form().Button2->isEnabled());
    QCOMPARE(runScanCommand(window_.form()), QString());

    QCOMPARE(window_.form().Label13->text(), scale);
    QCOMPARE(window_.form().Label13->size(), window_.form().Label13->sizeHint()); // sized to its new text
    QCOMPARE(shownBarHeights(window_.form()), heights);
    if (QTest::currentDataTag() == QByteArray("two blocks per column, the larger counts"))
        keepPicture(window_.form(), QStringLiteral("window-after-scan.png"));
}

void TestRedundancyCommand::drawsRealEncoding() {
    const QString path = QDir(QStringLiteral(MPEGHEADER_TEST_DATA))
                             .filePath(QStringLiteral("l3_48000_192_stereo_copyright.mp3"));
    if (!QFile::exists(path))
        QSKIP("this encoding is not among the test data");
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    QCOMPARE(runScanCommand(window_.form()), QString());
    // 5760 bytes: 13 full blocks, whose fill runs were counted by hand.
    QCOMPARE(window_.form().Label13->text(), scaleText(0));
    QCOMPARE(shownBarHeights(window_.form()), shown({2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 4, 2, 2}));
}

void TestRedundancyCommand::paintsEachBarAsItIsReported() {
    const QList<int> runs{30, 12, 45, 7, 60, 21};
    QCOMPARE(runHeaderCommand(window_.form(), window_.fixture(QStringLiteral("audio.mp3"), scanFile(runs))),
             QString());

    // What the graph held each time it reached the screen.
    QList<QPair<int, int>> painted;
    connect(window_.form().Bars1, &TBars::OnPaint, this, [&painted](TBars* bars) {
        const QPair<int, int> now{bars->BarIndex(), bars->BarValue()};
        if (now.second != 0 && (painted.isEmpty() || painted.last() != now))
            painted.append(now);
    });
    QCOMPARE(runScanCommand(window_.form()), QString());

    // Every bar was on screen before the next block was read, the last one before the command
    // returned: no event loop has run since.
    const QList<QPair<int, int>> expected{{0, 30}, {1, 12}, {2, 45}, {3, 7}, {4, 60}, {5, 21}};
    QCOMPARE(painted, expected);
}

void TestRedundancyCommand::laterScanKeepsBarsBeyondItsEnd_data() {
    QTest::addColumn<QList<int>>("runs");
    QTest::addColumn<int>("tail");
    QTest::addColumn<QList<int>>("heights");

    QTest::newRow("five blocks") << QList<int>{10, 11, 12, 13, 14} << 0
                                 << QList<int>{10, 11, 12, 13, 14} + QList<int>(GraphWidth - 5, 60);
    QTest::newRow("less than a block") << QList<int>{} << 200 << QList<int>(GraphWidth, 60);
}

void TestRedundancyCommand::laterScanKeepsBarsBeyondItsEnd() {
    QFETCH(QList<int>, runs);
    QFETCH(int, tail);
    QFETCH(QList<int>, heights);

    // 470 blocks: one per column, the last eleven all on the last pixel column.
    const QString first = window_.fixture(QStringLiteral("first.mp3"), scanFile(QList<int>(470, 60)));
    QCOMPARE(runHeaderCommand(window_.form(), first), QString());
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(window_.form().Label13->text(), scaleText(1));
    QCOMPARE(shownBarHeights(window_.form()), QList<int>(GraphWidth, 60));

    QCOMPARE(
        runHeaderCommand(window_.form(), window_.fixture(QStringLiteral("second.mp3"), scanFile(runs, tail))),
        QString());
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(window_.form().Label13->text(), scaleText(0));
    QCOMPARE(shownBarHeights(window_.form()), heights);
}

void TestRedundancyCommand::scansDialogFileAfterFailedHeaderRead() {
    const QString readable = window_.fixture(QStringLiteral("readable.mp3"), scanFile(QList<int>(20, 60)));
    QCOMPARE(runHeaderCommand(window_.form(), readable), QString());
    QVERIFY(window_.form().Button2->isEnabled());

    // Too short for a header when chosen...
    const QString growing = window_.fixture(QStringLiteral("growing.mp3"), hexBytes("FF FB 90"));
    ModalDriver driver;
    driver.chooseFile(growing).closeBox();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().first().text, QStringLiteral("Versuch hinter dem Dateiende zu lesen."));
    QVERIFY(window_.form().Button2->isEnabled());

    // ...but five blocks long when scanned: the scan reads the file the dialog names.
    window_.fixture(QStringLiteral("growing.mp3"), scanFile({10, 11, 12, 13, 14}));
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(window_.form().Label13->text(), scaleText(0));
    QCOMPARE(shownBarHeights(window_.form()), shown({10, 11, 12, 13, 14}));
}

namespace {
enum class Breakage { Removed, FolderRemoved, ReplacedByFolder, NeverExisted };
}

void TestRedundancyCommand::failureKeepsWhatWasShown_data() {
    QTest::addColumn<int>("breakage");
    QTest::addColumn<QString>("message");

    QTest::newRow("file removed") << int(Breakage::Removed) << "Datei nicht gefunden.";
    QTest::newRow("folder removed") << int(Breakage::FolderRemoved) << "Ungültiger Dateiname.";
    QTest::newRow("file became a folder") << int(Breakage::ReplacedByFolder) << "Dateizugriff verweigert.";
    QTest::newRow("chosen file never existed") << int(Breakage::NeverExisted) << "Datei nicht gefunden.";
}

void TestRedundancyCommand::failureKeepsWhatWasShown() {
    QFETCH(int, breakage);
    QFETCH(QString, message);

    const QList<int> runs{40, 30, 20, 10, 5, 3};
    const QString path = window_.fixture(QStringLiteral("sub/audio.mp3"), scanFile(runs));
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    QCOMPARE(runScanCommand(window_.form()), QString());
    const QString scale = window_.form().Label13->text();
    QCOMPARE(scale, scaleText(0));
    QCOMPARE(shownBarHeights(window_.form()), shown(runs));

    switch (static_cast<Breakage>(breakage)) {
    case Breakage::Removed:
        QVERIFY(QFile::remove(path));
        break;
    case Breakage::FolderRemoved:
        QVERIFY(QDir(window_.filePath(QStringLiteral("sub"))).removeRecursively());
        break;
    case Breakage::ReplacedByFolder:
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        break;
    case Breakage::NeverExisted: {
        ModalDriver driver;
        driver.chooseFile(window_.filePath(QStringLiteral("sub/missing.mp3"))).closeBox();
        QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
        QCOMPARE(driver.problems(), QString());
        QCOMPARE(driver.boxes().first().text, message);
        break;
    }
    }

    ModalDriver driver;
    driver.closeBox();
    QTest::mouseClick(window_.form().Button2, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().first().text, message);
    QCOMPARE(driver.boxes().first().title, QStringLiteral("Mpegheader"));
    QCOMPARE(driver.boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(window_.form().Label13->text(), scale);
    QCOMPARE(shownBarHeights(window_.form()), shown(runs));
}

void TestRedundancyCommand::scanWithinScanRunsToItsEndThenOuterResumes() {
    const QString outer = window_.fixture(QStringLiteral("outer.mp3"), scanFile(QList<int>(50, 60)));
    // 1380 blocks: three per column across the whole graph.
    const QString inner = window_.fixture(QStringLiteral("inner.mp3"), scanFile(QList<int>(1380, 20)));
    QCOMPARE(runHeaderCommand(window_.form(), outer), QString());

    // At the outer scan's first turn of the event loop: choose the other file and scan it.
    bool outerReturned = false;
    bool ranWithinOuter = false;
    QString innerProblems = QStringLiteral("the inner commands never ran");
    QTimer::singleShot(0, this, [&] {
        ranWithinOuter = !outerReturned && window_.form().Label13->text() == scaleText(0);
        innerProblems = runHeaderCommand(window_.form(), inner);
        innerProblems += runScanCommand(window_.form());
    });
    QCOMPARE(runScanCommand(window_.form()), QString());
    outerReturned = true;

    QVERIFY(ranWithinOuter);
    QCOMPARE(innerProblems, QString());
    // The inner scan drew the whole graph and set the scale last; the outer one then went on
    // with its own file and counters and drew its 50 columns over it.
    QCOMPARE(window_.form().Label13->text(), scaleText(3));
    QCOMPARE(shownBarHeights(window_.form()), QList<int>(50, 60) + QList<int>(GraphWidth - 50, 20));
    QCOMPARE(window_.form().FileName(), inner);
}

// Clicks on the button during a scan, each one from within the scan started last, as a flood of
// clicks (F5 held down) gives them: each starts a scan inside the running one, up to 32 deep;
// the clicks beyond that do nothing, and every scan then runs to its end.
void TestRedundancyCommand::scansNestNoDeeperThanLimit() {
    constexpr int Clicks = 40;
    constexpr int Limit = 32;
    QList<int> runs;
    for (int block = 0; block < GraphWidth; ++block)
        runs << 2 + block % 60;
    const QString path = window_.fixture(QStringLiteral("audio.mp3"), scanFile(runs));
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    TForm1& form = window_.form();

    // The scans under way when each click came, as the descriptors open on the file tell.
    QList<int> running;
    QString problems;
    // Scans that drew their last column: each draws columns 0 to 459 in turn.
    int finished = 0;
    int lastDrawn = -1;
    const QMetaObject::Connection lastColumns = connect(form.Bars1, &TBars::OnPaint, this, [&](TBars* bars) {
        if (bars->BarValue() == 0)
            return; // a paint that is not one of the scans'
        if (bars->BarIndex() == GraphWidth - 1 && lastDrawn != GraphWidth - 1)
            ++finished;
        lastDrawn = bars->BarIndex();
    });
    std::function<void()> click = [&] {
        running << openDescriptors(path);
        // The next click comes at the next turn of the event loop: within the scan this one
        // starts, or within the one running now when this one starts none.
        if (running.size() < Clicks)
            QTimer::singleShot(0, &form, click);
        ModalDriver driver;
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        problems += driver.problems();
    };
    click();
    disconnect(lastColumns);

    QList<int> expected;
    for (int k = 0; k < Clicks; ++k)
        expected << std::min(k, Limit);
    QCOMPARE(running, expected);
    QCOMPARE(problems, QString()); // no box
    QCOMPARE(finished, Limit);
    QCOMPARE(openDescriptors(path), 0);
    // As after one scan: the scale, every bar, and the button ready for the next scan.
    QCOMPARE(form.Label13->text(), scaleText(1));
    QCOMPARE(shownBarHeights(form), shown(runs));
    QVERIFY(form.Button2->isEnabled());
    const QList<int> few{30, 31, 32};
    QCOMPARE(runHeaderCommand(form, window_.fixture(QStringLiteral("other.mp3"), scanFile(few))), QString());
    QCOMPARE(runScanCommand(form), QString());
    QCOMPARE(shownBarHeights(form), shown(few + runs.mid(few.size())));
}

void TestRedundancyCommand::resizeDuringScanRefitsGraph() {
    scanWhileGraphShrinks(window_);
    if (QTest::currentTestFailed())
        return;

    // The graph follows the window at once; the scan keeps its 660 columns, so that the ones
    // past the new edge all land on the last pixel column and the last of them stays.
    QCOMPARE(window_.form().Bars1->size(), QSize(GraphWidth, GraphHeight));
    QCOMPARE(window_.form().Label13->text(), scaleText(2));
    QList<int> values = shrinkingScanValues();
    values.resize(GraphWidth);
    values[459] = 33;
    QCOMPARE(shownBarHeights(window_.form()), shown(values));
}

void TestRedundancyCommand::closeEndsRunningScans_data() {
    QTest::addColumn<int>("nestAt");  // the outer column after which a second scan starts; -1: none
    QTest::addColumn<int>("closeAt"); // the column (of the inner scan, if any) after which to close

    QTest::newRow("one scan") << -1 << 2;
    QTest::newRow("a scan within a scan") << 1 << 2;
}

void TestRedundancyCommand::closeEndsRunningScans() {
    QFETCH(int, nestAt);
    QFETCH(int, closeAt);

    QCOMPARE(runHeaderCommand(window_.form(), hugeFile()), QString());

    const StoppedScan scan =
        scanStoppedAt(window_.form(), nestAt, closeAt, [this] { window_.form().close(); });
    QCOMPARE(scan.problems, QString());
    QVERIFY(scan.stopped);
    QCOMPARE(scan.innerProblems, QString());
    QVERIFY(!window_.form().isVisible());
    QCOMPARE(window_.form().Label13->text(), scaleText(27988)); // 5 GiB: (5 << 30) / 417 / 460
    // No scan drew another column after the close: the off-screen picture ends at closeAt.
    QCOMPARE(window_.form().Bars1->BarIndex(), closeAt);
    QCOMPARE(barHeights(window_.form().Bars1->image()),
             QList<int>(closeAt + 1, 79) + QList<int>(GraphWidth - closeAt - 1, 0));
}

void TestRedundancyCommand::scanRunsAgainAfterWindowReopened() {
    QCOMPARE(runHeaderCommand(window_.form(), hugeFile()), QString());
    connect(window_.form().Bars1, &TBars::OnPaint, &window_.form(), [this](TBars* bars) {
        if (bars->BarValue() != 0)
            QTimer::singleShot(0, &window_.form(), [this] { window_.form().close(); });
    });
    QCOMPARE(runScanCommand(window_.form()), QString());
    QVERIFY(!window_.form().isVisible());
    disconnect(window_.form().Bars1, &TBars::OnPaint, &window_.form(), nullptr);

    window_.show();
    QCOMPARE(runHeaderCommand(window_.form(),
                              window_.fixture(QStringLiteral("small.mp3"), scanFile({30, 31, 32}))),
             QString());
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(window_.form().Label13->text(), scaleText(0));
    QCOMPARE(shownBarHeights(window_.form()), shown({30, 31, 32}));
}

int main(int argc, char* argv[]) {
    return runTests<TestRedundancyCommand>(argc, argv);
}

#include "tst_redundancycommand.moc"
