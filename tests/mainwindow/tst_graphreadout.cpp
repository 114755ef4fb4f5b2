// What the graph tells beyond its picture: the tooltip over a column, and its context menu,
// which saves the picture and copies the latest scan's values. The values are checked against
// what mpegheader-cli prints for the same file.
#include "analysis/form/BlockScan.h"
#include "mainwindow/GraphReadout.h"
#include "tests/mainwindow/WindowTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScopeGuard>
#include <csignal>
#include <sys/resource.h>

using namespace windowtest;

namespace {

// 1000 blocks: over 460 columns, 500 groups of two. Column c holds a run of 2 + c % 70 in its
// second block, but the last column, 499, one of 25; columns 459 to 499 all land on the last
// pixel column, where 499 stays.
QList<int> manyColumns() {
    QList<int> runs;
    for (int column = 0; column < 500; ++column)
        runs << 2 << (column == 499 ? 25 : 2 + column % 70);
    return runs;
}

// The CLI's scan of `path` into `columns` columns as the window copies it: one line "column,
// first byte, last byte, value" per column, tab-separated. `grouping` are the options that tell
// the CLI how to group the blocks; by default into `columns` columns.
QString valuesFromCli(const QString& path, int columns, QStringList grouping = {}) {
    if (grouping.isEmpty())
        grouping = QStringList{QStringLiteral("--columns"), QString::number(columns)};
    const QStringList lines = QString::fromUtf8(runCli(QStringList{QStringLiteral("--scan")} + grouping +
                                                       QStringList{QStringLiteral("--"), path}))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qint64 group = 0;
    QString values;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("Ein Teilstrich = "))) {
            group = std::max<qint64>(line.section(QLatin1Char(' '), 3, 3).toLongLong(), 1);
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 2 || group == 0)
            continue; // a header line
        const qint64 column = fields[0].toLongLong();
        values += QStringLiteral("%1\t%2\t%3\t%4\n")
                      .arg(column)
                      .arg(column * group * mpeg::BlockSize)
                      .arg((column + 1) * group * mpeg::BlockSize - 1)
                      .arg(fields[1]);
    }
    return values;
}

} // namespace

class TestGraphReadout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolTipTellsColumn_data();
    void toolTipTellsColumn();
    void toolTipBeforeAnyScan();
    void toolTipOfEarlierScan_data();
    void toolTipOfEarlierScan();
    void toolTipAfterNestedScans();
    void toolTipWhenGraphShrinksDuringScan();
    void toolTipForgetsWhatPictureCutOff();

    void graphMenuOffersWhatThereIs();
    void savedPictureIsGraph();
    void savingWhereNoFileCanBeShowsBox_data();
    void savingWhereNoFileCanBeShowsBox();
    void copiedValuesAreCliColumns_data();
    void copiedValuesAreCliColumns();
    void copiedValuesKeepEveryColumn_data();
    void copiedValuesKeepEveryColumn();
    void copiedValuesSayWhatIsLeftOut();

private:
    void headerAndScan(const QString& path);
    QString toolTip(int x) {
        return toolTipAt(window_.form().Bars1, QPoint(x, window_.form().Bars1->height() / 2));
    }

    WindowFixture window_;
};

void TestGraphReadout::init() {
    window_.open(WindowFixture::Wait::Active);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(window_.form().Bars1->size(), QSize(GraphWidth, GraphHeight));
}

void TestGraphReadout::cleanup() {
    window_.close();
}

void TestGraphReadout::headerAndScan(const QString& path) {
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    QCOMPARE(runScanCommand(window_.form()), QString());
}

void TestGraphReadout::toolTipTellsColumn_data() {
    QTest::addColumn<QList<int>>("runs");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height"); // of the bar in that pixel column

    QTest::newRow("two blocks per column")
        << manyColumns() << 12
        << QStringLiteral("Spalte 12: Blöcke 24–25, Bytes 10008–10841, längster Füllbytes-Lauf: 14 Bytes")
        << 14;
    QTest::newRow("the first column") << manyColumns() << 0
                                      << QStringLiteral("Spalte 0: Blöcke 0–1, Bytes 0–833, "
                                                        "längster Füllbytes-Lauf: 2 Bytes")
                                      << 2;
    // 41 columns, 459 to 499, were drawn into the last pixel column; the bar is 499's.
    QTest::newRow("the last pixel column, where the columns beyond it landed")
        << manyColumns() << 459
        << QStringLiteral("Spalte 499 (Bildspalte 459): Blöcke 998–999, Bytes 416166–416999, "
                          "längster Füllbytes-Lauf: 25 Bytes; in dieser Bildspalte liegen 41 Spalten, "
                          "der Balken zeigt die letzte")
        << 25;
    QTest::newRow("the column before the last pixel column")
        << manyColumns() << 458
        << QStringLiteral(
               "Spalte 458: Blöcke 916–917, Bytes 381972–382805, längster Füllbytes-Lauf: 40 Bytes")
        << 40;
    // One column more than the graph has: two share the last pixel column.
    QList<int> oneTooMany;
    for (int block = 0; block < GraphWidth + 1; ++block)
        oneTooMany << 2 + block % 50;
    QTest::newRow("one column more than pixels")
        << oneTooMany << 459
        << QStringLiteral("Spalte 460 (Bildspalte 459): Block 460, Bytes 191820–192236, längster "
                          "Füllbytes-Lauf: 12 Bytes; in dieser Bildspalte liegen 2 Spalten, der Balken "
                          "zeigt die letzte")
        << 12;
    QTest::newRow("exactly as many columns as pixels")
        << oneTooMany.mid(0, GraphWidth) << 459
        << QStringLiteral("Spalte 459: Block 459, Bytes 191403–191819, längster Füllbytes-Lauf: 11 Bytes")
        << 11;
    // Fewer blocks than columns: the scale is 0, one block per column.
    const QList<int> few{2, 417, 80, 79, 78, 3, 40, 2, 200, 77};
    QTest::newRow("one block per column")
        << few << 6 << QStringLiteral("Spalte 6: Block 6, Bytes 2502–2918, längster Füllbytes-Lauf: 40 Bytes")
        << 40;
    QTest::newRow("a value taller than the graph")
        << few << 1 << QStringLiteral("Spalte 1: Block 1, Bytes 417–833, längster Füllbytes-Lauf: 417 Bytes")
        << GraphHeight - 1;
    QTest::newRow("past the scan's last column")
        << few << 10 << QStringLiteral("Spalte 10: kein Balken") << 0;
    QTest::newRow("the last pixel column, not reached")
        << few << 459 << QStringLiteral("Spalte 459: kein Balken") << 0;
}

void TestGraphReadout::toolTipTellsColumn() {
    QFETCH(QList<int>, runs);
    QFETCH(int, x);
    QFETCH(QString, text);
    QFETCH(int, height);

    headerAndScan(window_.fixture(QStringLiteral("audio.mp3"), scanFile(runs)));
    QCOMPARE(toolTip(x), text);
    QCOMPARE(shownBarHeights(window_.form()).at(x), height);
}

void TestGraphReadout::toolTipBeforeAnyScan() {
    QCOMPARE(toolTip(5), QStringLiteral("Spalte 5: kein Balken"));
    QCOMPARE(toolTip(459), QStringLiteral("Spalte 459: kein Balken"));
}

void TestGraphReadout::toolTipOfEarlierScan_data() {
    QTest::addColumn<QList<int>>("runs"); // of the later scan
    QTest::addColumn<int>("tail");
    QTest::addColumn<qint64>("scale"); // of the later scan
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("text");

    const QList<int> five{10, 11, 12, 13, 14};
    QTest::newRow("reached by the later scan")
        << five << 0 << qint64(0) << 2
        << QStringLiteral("Spalte 2: Block 2, Bytes 834–1250, längster Füllbytes-Lauf: 12 Bytes");
    QTest::newRow("beyond the later scan")
        << five << 0 << qint64(0) << 100
        << QStringLiteral("Spalte 100: Balken eines früheren Scans, längster Füllbytes-Lauf: 60 Bytes");
    QTest::newRow("the later scan found no block")
        << QList<int>{} << 300 << qint64(0) << 0
        << QStringLiteral("Spalte 0: Balken eines früheren Scans, längster Füllbytes-Lauf: 60 Bytes");
    // The earlier scan drew eleven columns into the last pixel column, the later one just one.
    QTest::newRow("the later scan reached the last pixel column once")
        << QList<int>(GraphWidth, 30) << 0 << qint64(1) << 459
        << QStringLiteral("Spalte 459: Block 459, Bytes 191403–191819, längster Füllbytes-Lauf: 30 Bytes");
}

void TestGraphReadout::toolTipOfEarlierScan() {
    QFETCH(QList<int>, runs);
    QFETCH(int, tail);
    QFETCH(qint64, scale);
    QFETCH(int, x);
    QFETCH(QString, text);

    // 470 blocks: one per column, the last eleven on the last pixel column.
    headerAndScan(window_.fixture(QStringLiteral("first.mp3"), scanFile(QList<int>(470, 60))));
    headerAndScan(window_.fixture(QStringLiteral("second.mp3"), scanFile(runs, tail)));
    QCOMPARE(window_.form().Label13->text(), scaleText(scale));
    QCOMPARE(toolTip(x), text);
}

// The inner scan started last and draws the whole graph; the outer one then draws its 50
// columns over it. Those are an earlier scan's bars now.
void TestGraphReadout::toolTipAfterNestedScans() {
    const QString outer = window_.fixture(QStringLiteral("outer.mp3"), scanFile(QList<int>(50, 60)));
    // 1380 blocks: three per column across the whole graph.
    const QString inner = window_.fixture(QStringLiteral("inner.mp3"), scanFile(QList<int>(1380, 20)));
    QCOMPARE(runHeaderCommand(window_.form(), outer), QString());
    QString innerProblems = QStringLiteral("the inner commands never ran");
    QTimer::singleShot(0, this, [&] {
        innerProblems = runHeaderCommand(window_.form(), inner);
        innerProblems += runScanCommand(window_.form());
    });
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(innerProblems, QString());

    QCOMPARE(window_.form().Label13->text(), scaleText(3));
    QCOMPARE(toolTip(10),
             QStringLiteral("Spalte 10: Balken eines früheren Scans, längster Füllbytes-Lauf: 60 Bytes"));
    QCOMPARE(
        toolTip(100),
        QStringLiteral("Spalte 100: Blöcke 300–302, Bytes 125100–126350, längster Füllbytes-Lauf: 20 Bytes"));
    // The values are the inner scan's: the latest.
    window_.form().Bars1->setFocus();
    ModalDriver driver;
    driver.chooseMenuEntry(QStringLiteral("Werte kopieren"));
    openContextMenu(window_.form().Bars1, {100, 40});
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), valuesFromCli(inner, GraphWidth));
}

// The scan keeps the column count it started with; after the graph shrinks, its later columns
// land on the new last pixel column.
void TestGraphReadout::toolTipWhenGraphShrinksDuringScan() {
    scanWhileGraphShrinks(window_);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(toolTip(459),
             QStringLiteral("Spalte 659 (Bildspalte 459): Blöcke 1318–1319, Bytes 549606–550439, "
                            "längster Füllbytes-Lauf: 33 Bytes; in dieser Bildspalte liegen 201 Spalten, "
                            "der Balken zeigt die letzte"));
    QCOMPARE(toolTip(458), QStringLiteral("Spalte 458: Blöcke 916–917, Bytes 381972–382805, "
                                          "längster Füllbytes-Lauf: 40 Bytes"));
}

// Shrinking the graph cuts its picture; growing it again brings back empty columns, which the
// tooltip must not describe with the bars that were cut off.
void TestGraphReadout::toolTipForgetsWhatPictureCutOff() {
    window_.form().resize(672, 330);
    QCoreApplication::processEvents();
    headerAndScan(window_.fixture(QStringLiteral("audio.mp3"), scanFile(QList<int>(660, 50))));
    QCOMPARE(toolTip(600),
             QStringLiteral("Spalte 600: Block 600, Bytes 250200–250616, längster Füllbytes-Lauf: 50 Bytes"));

    window_.form().resize(472, 330);
    QTRY_COMPARE(window_.form().Bars1->image().width(), GraphWidth);
    window_.form().resize(672, 330);
    QTRY_COMPARE(window_.form().Bars1->image().width(), 660);
    QCOMPARE(shownBarHeights(window_.form()).mid(458, 4), (QList<int>{50, 50, 0, 0}));
    QCOMPARE(toolTip(600), QStringLiteral("Spalte 600: kein Balken"));
    QCOMPARE(toolTip(460), QStringLiteral("Spalte 460: kein Balken"));
    QCOMPARE(toolTip(459),
             QStringLiteral("Spalte 459: Block 459, Bytes 191403–191819, längster Füllbytes-Lauf: 50 Bytes"));
}

void TestGraphReadout::graphMenuOffersWhatThereIs() {
    ModalDriver driver;
    driver.closeMenu().closeMenu();
    openContextMenu(window_.form().Bars1, {30, 40});
    headerAndScan(window_.fixture(QStringLiteral("audio.mp3"), scanFile({30, 31})));
    openContextMenu(window_.form().Bars1, {30, 40});
    QCOMPARE(driver.problems(), QString());

    // The graph's own menu, not the window's; its values only once a scan reported some.
    const QStringList entries{QStringLiteral("Grafik speichern …"), QStringLiteral("Werte kopieren")};
    QCOMPARE(driver.menus().size(), 2);
    QCOMPARE(driver.menus()[0].entries, entries);
    QCOMPARE(driver.menus()[0].enabled, QStringList{QStringLiteral("Grafik speichern …")});
    QCOMPARE(driver.menus()[1].entries, entries);
    QCOMPARE(driver.menus()[1].enabled, entries);
}

void TestGraphReadout::savedPictureIsGraph() {
    headerAndScan(window_.fixture(QStringLiteral("audio.mp3"), scanFile(manyColumns())));
    const QString typed = window_.filePath(QStringLiteral("graph"));
    ModalDriver driver;
    driver.chooseMenuEntry(QStringLiteral("Grafik speichern …")).saveFile(typed);
    openContextMenu(window_.form().Bars1, {100, 40});
    QCOMPARE(driver.problems(), QString());

    // The dialog adds the extension; the file holds the graph, one pixel per column.
    QImage saved;
    QVERIFY(saved.load(typed + QStringLiteral(".png"), "PNG"));
    QCOMPARE(saved.size(), QSize(GraphWidth, GraphHeight));
    const QImage graph = window_.form().Bars1->image();
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), graph.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(barHeights(saved), shownBarHeights(window_.form()));
    QCOMPARE(barHeights(saved).at(459), 25);
}

void TestGraphReadout::savingWhereNoFileCanBeShowsBox_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("full"); // no byte can be written once the file is open, as on a full disk

    QTest::newRow("a folder that does not exist") << "no such folder/graph.png" << false;
    QTest::newRow("a full disk") << "graph.png" << true;
}

// Whether the file cannot be opened or its bytes cannot be written after it was, the user is
// told, and no file is left behind.
void TestGraphReadout::savingWhereNoFileCanBeShowsBox() {
    QFETCH(QString, name);
    QFETCH(bool, full);

    headerAndScan(window_.fixture(QStringLiteral("audio.mp3"), scanFile({30, 31})));
    const QString path = window_.filePath(name);
    // A file size limit of 0 with SIGXFSZ ignored: the open succeeds, every write fails (EFBIG).
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    });
    ModalDriver driver;
    driver.chooseMenuEntry(QStringLiteral("Grafik speichern …")).saveFile(path).closeBox();
    if (full) {
        const rlimit nothing{0, before.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &nothing), 0);
    }
    openContextMenu(window_.form().Bars1, {1, 40});
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().first().text, QStringLiteral("Die Grafik konnte nicht gespeichert werden."));
    QCOMPARE(driver.boxes().first().icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo::exists(path));
}

void TestGraphReadout::copiedValuesAreCliColumns_data() {
    QTest::addColumn<QString>("file"); // a fixture of the test data, or "many" / "few"
    QTest::addColumn<int>("windowWidth");

    QTest::newRow("more columns than pixels") << "many" << 472;
    QTest::newRow("one block per column") << "few" << 472;
    QTest::newRow("a wider window") << "many" << 800;
    QTest::newRow("lame encoding") << "l3_48000_192_stereo_copyright.mp3" << 472;
    QTest::newRow("twolame encoding") << "l2_44100_192_dual_crc.mp2" << 472;
}

void TestGraphReadout::copiedValuesAreCliColumns() {
    QFETCH(QString, file);
    QFETCH(int, windowWidth);

    QString path;
    if (file == QStringLiteral("many"))
        path = window_.fixture(QStringLiteral("many.mp3"), scanFile(manyColumns()));
    else if (file == QStringLiteral("few"))
        path = window_.fixture(QStringLiteral("few.mp3"), scanFile({2, 417, 80, 79, 78}, 300));
    else
        path = QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(file);
    window_.form().resize(windowWidth, 330);
    QCoreApplication::processEvents();
    headerAndScan(path);

    QGuiApplication::clipboard()->clear();
    ModalDriver driver;
    driver.chooseMenuEntry(QStringLiteral("Werte kopieren"));
    openContextMenu(window_.form().Bars1, {3, 40});
    QCOMPARE(driver.problems(), QString());
    const QString copied = QGuiApplication::clipboard()->text();
    const QString expected = valuesFromCli(path, window_.form().Bars1->width());
    QVERIFY(!expected.isEmpty());
    QCOMPARE(copied, expected);
}

void TestGraphReadout::copiedValuesKeepEveryColumn_data() {
    QTest::addColumn<bool>("pipe"); // a pipe of unknown size; otherwise a file that grows

    QTest::newRow("a pipe") << true;
    QTest::newRow("a file that grows during the scan") << false;
}

// Inputs that give far more columns than the graph has pixels: every block is a column of a pipe,
// whose size is unknown, and a file that grows while it is scanned keeps the grouping of the size
// it had. Every column reaches the copied values, as the command line prints them.
void TestGraphReadout::copiedValuesKeepEveryColumn() {
    QFETCH(bool, pipe);

    QList<int> runs;
    for (int block = 0; block < 2000; ++block)
        runs << 2 + block % 300;
    const QByteArray blocks = scanFile(runs);
    // The same bytes as a file, for the command line: one block per column.
    const QString file = window_.fixture(QStringLiteral("blocks.mp3"), blocks);
    if (pipe) {
        const QString fifo = window_.filePath(QStringLiteral("pipe"));
        PipeWriter writer(fifo);
        writer.send(goodHeader());
        QCOMPARE(runHeaderCommand(window_.form(), fifo), QString());
        writer.sendAllAndClose(blocks);
        QCOMPARE(runScanCommand(window_.form()), QString());
        QVERIFY(!writer.watchdogFired());
        QCOMPARE(window_.form().Label13->text(), scaleText(0));
    } else {
        // One block per column for its first 460 blocks; the other 1540 come once it is scanned.
        const QString growing =
            window_.fixture(QStringLiteral("growing.mp3"), blocks.first(460 * mpeg::BlockSize));
        QCOMPARE(runHeaderCommand(window_.form(), growing), QString());
        bool grown = false;
        const QMetaObject::Connection grower =
            connect(window_.form().Bars1, &TBars::OnPaint, this, [&](TBars* bars) {
                if (!grown && bars->BarIndex() == 5 && bars->BarValue() != 0) {
                    grown = true;
                    QFile rest(growing);
                    QVERIFY(rest.open(QIODevice::Append));
                    QCOMPARE(rest.write(blocks.mid(460 * mpeg::BlockSize)),
                             blocks.size() - 460 * mpeg::BlockSize);
                }
            });
        QCOMPARE(runScanCommand(window_.form()), QString());
        disconnect(grower);
        QVERIFY(grown);
        QCOMPARE(window_.form().Label13->text(), scaleText(1));
    }

    ModalDriver driver;
    driver.chooseMenuEntry(QStringLiteral("Werte kopieren"));
    openContextMenu(window_.form().Bars1, {3, 40});
    QCOMPARE(driver.problems(), QString());
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied.count(QLatin1Char('\n')), 2000);
    QCOMPARE(copied,
             valuesFromCli(file, GraphWidth, {QStringLiteral("--blocks-per-column"), QStringLiteral("1")}));
}

// An input without an end gives columns without end: the values kept are bounded, and the copy
// says plainly which columns it leaves out.
void TestGraphReadout::copiedValuesSayWhatIsLeftOut() {
    GraphReadout readout;
    const int scan = readout.beginScan(0, GraphWidth);
    const auto kept = static_cast<std::int64_t>(GraphReadout::MaxValues);
    for (std::int64_t column = 0; column < kept + 10; ++column)
        readout.recordBar(scan, column, 2 + static_cast<int>(column % 400),
                          static_cast<int>(std::min<std::int64_t>(column, GraphWidth - 1)), GraphWidth);

    const QString text = readout.valuesText();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), kept + 1);
    QCOMPARE(lines.first(), QStringLiteral("0\t0\t416\t2"));
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("%1\t%2\t%3\t%4")
                                             .arg(kept - 1)
                                             .arg((kept - 1) * 417)
                                             .arg(kept * 417 - 1)
                                             .arg(2 + (kept - 1) % 400));
    QCOMPARE(
        lines.last(),
        QStringLiteral(
            "Spalten 1048576 bis 1048585 nicht aufgenommen: es werden höchstens 1048576 Spalten behalten"));

    // A new scan starts a new list.
    const int next = readout.beginScan(0, GraphWidth);
    readout.recordBar(next, 0, 7, 0, GraphWidth);
    QCOMPARE(readout.valuesText(), QStringLiteral("0\t0\t416\t7\n"));
}

int main(int argc, char* argv[]) {
    return runTests<TestGraphReadout>(argc, argv);
}

#include "tst_graphreadout.moc"
