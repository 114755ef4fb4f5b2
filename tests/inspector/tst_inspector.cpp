// The stream details window as an inspector, driven through its real controls: the table of
// frames against independent walks of the same files (frames.py, sideinfo.py), the graphs'
// pixels and tooltips, the CSV and PNG exports, the ties between findings, graphs and table, the
// first frame's header, and a walk of a huge file that the window's end stops.
#include "analysis/view/FrameTable.h"
#include "inspector/FrameTableModel.h"
#include "inspector/InspectorView.h"
#include "inspector/MapStrip.h"
#include "inspector/StreamGraph.h"
#include "inspector/TimeAxis.h"
#include "mainwindow/SaveFile.h"
#include "mainwindow/StreamDetailsWindow.h"
#include "tests/inspector/InspectorTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>

using namespace windowtest;
using namespace inspectortest;

namespace {

const QString ExportEntry = QStringLiteral("Frames exportieren …");
const QString SaveGraphEntry = QStringLiteral("Grafik speichern …");

// The audio frames of lame_vbr_v2.mp3 (24 of them, 32 to 192 kbit/s; its first frame is the
// info frame) a hundred times over: 2400 frames, more than a graph has pixels. The first of them
// begins its main data in its own frame, so every repeat joins the reservoir without a break.
QByteArray longVbrStream() {
    return dataBytes(QStringLiteral("stream/lame_vbr_v2.mp3")).mid(417).repeated(100);
}

// "0:03,134": the tooltips' time.
QString timeText(double seconds) {
    const auto millis = static_cast<long long>(std::llround(seconds * 1000));
    return QStringLiteral("%1:%2,%3")
        .arg(millis / 60000)
        .arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(millis % 1000, 3, 10, QLatin1Char('0'));
}

// The pixel column of a graph `width` columns wide that shows frame `frame` of `frames`, when
// there are more frames than columns: column x shows frames x * frames / width up to the next
// column's first.
int columnShowing(qsizetype frame, qsizetype frames, int width) {
    for (int x = 0; x < width; ++x) {
        if (qsizetype{x + 1} * frames / width > frame)
            return x;
    }
    return -1;
}

// The cells of a table row, in the frame table's order of columns (the view puts the columns
// looked for first to the left).
QStringList rowCells(const QTableView* table, int row) {
    QStringList cells;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        cells.append(QString());
    for (int column = 0; column < table->model()->columnCount(); ++column)
        cells[static_cast<qsizetype>(FrameTableModel::fieldOfColumn(column))] =
            table->model()->index(row, column).data().toString();
    return cells;
}

// The frame a row of the table shows; -1 for a row of the bytes between frames.
qint64 frameOfRow(const QTableView* table, int row) {
    const auto* model = qobject_cast<const FrameTableModel*>(table->model());
    return model->frameOfRow(row).value_or(-1);
}

// The frame of the table's current row.
qint64 currentFrame(const QTableView* table) {
    return frameOfRow(table, table->currentIndex().row());
}

// The view column under `heading`.
int columnUnder(const QTableView* table, const QString& heading) {
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        if (table->model()->headerData(column, Qt::Horizontal).toString() == heading)
            return column;
    }
    return -1;
}

// The rows "Label: value" of the CLI's stream report, after its "Stream" heading.
QMap<QString, QString> cliStreamRows(const QString& path) {
    QMap<QString, QString> rows;
    QString last;
    const QString report =
        QString::fromUtf8(runCli({QStringLiteral("--details"), QStringLiteral("--"), path}));
    const QStringList lines =
        report.mid(report.indexOf(QStringLiteral("\nStream\n")) + 8).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char(' '))) {
            rows[last] += QLatin1Char('\n') + line.trimmed();
            continue;
        }
        last = line.section(QLatin1Char(':'), 0, 0);
        rows[last] = line.section(QLatin1Char(':'), 1).trimmed();
    }
    return rows;
}

// The values a form of the summary shows, by label.
QMap<QString, QString> formRows(const QGroupBox* box) {
    QMap<QString, QString> rows;
    for (const QLabel* value : box->findChildren<QLabel*>()) {
        if (!value->objectName().isEmpty())
            rows[value->objectName()] = value->text();
    }
    return rows;
}

void keepInspectorPicture(StreamDetailsWindow* details, const QString& name) {
    const QString folder = qEnvironmentVariable("MPEGHEADER_PICTURE_DIR");
    if (!folder.isEmpty())
        details->grab().save(QDir(folder).filePath(name));
}

} // namespace

class TestInspector : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tableRowsAreTheWalksFrames_data();
    void tableRowsAreTheWalksFrames();
    void bitrateBarsFollowTheFrames();
    void groupedColumnsShowMeanBeforeMaximum();
    void selectedFrameIsMarkedInItsColumn();
    void tooltipTellsFramesTimeBytesAndValue_data();
    void tooltipTellsFramesTimeBytesAndValue();
    void syncLossesAndCutFrameAreMarked_data();
    void syncLossesAndCutFrameAreMarked();

    void csvIsTheFrameTable_data();
    void csvIsTheFrameTable();
    void savedPngIsTheGraph_data();
    void savedPngIsTheGraph();
    void failedWriteShowsBoxAndLeavesNoFile_data();
    void failedWriteShowsBoxAndLeavesNoFile();

    void findingSelectsItsFrame_data();
    void findingSelectsItsFrame();
    void graphAndTableSelectEachOther();
    void keyboardReachesEveryCommand();

    void summaryReadsAsTheReport();
    void firstFrameHeaderBehindTag();
    void firstFrameHeaderOfMpeg25();
    void saveNeverRemovesWhatWasThere();
    void mapStripAndTimeAxis();
    void findingPastTheTableIsMarked();
    void damagedFrameIsMarkedAndDescribed();
    void tableSaysWhatItLeavesOut();
    void closingDuringWalkShowsNothing();

private:
    WindowFixture window_;
};

void TestInspector::init() {
    window_.open(WindowFixture::Wait::Active);
}

void TestInspector::cleanup() {
    window_.close();
}

void TestInspector::tableRowsAreTheWalksFrames_data() {
    QTest::addColumn<QString>("file");

    QTest::newRow("VBR with info frame") << "stream/lame_vbr_v2.mp3";
    QTest::newRow("sync losses") << "stream/sync_losses.mp3";
    QTest::newRow("one CRC failed") << "stream/lame_crc_one_failed.mp3";
    QTest::newRow("Layer II with CRC") << "l2_44100_192_dual_crc.mp2";
}

// One row per frame, the info frame included: the frames frames.py finds, the side information
// sideinfo.py reads, in the words of the frame table's lines.
void TestInspector::tableRowsAreTheWalksFrames() {
    QFETCH(QString, file);
    const QString path = dataFile(file);
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    const QTableView* table = frameTable(details);

    const QList<OracleFrame> frames = oracleFrames(path);
    QVERIFY(!frames.isEmpty());
    QCOMPARE(details->inspector()->store()->size(), static_cast<std::size_t>(frames.size()));
    const QList<QList<std::int64_t>> sideInfo = sideInfoRows(path);
    const QStringList lines = frameLines(path, '\t');
    // The frames' rows, in order; the rows between them are the bytes between them.
    int row = -1;
    for (int frame = 0; frame < frames.size(); ++frame) {
        ++row;
        if (frame > 0) {
            const std::int64_t end = frames.at(frame - 1).offset + frames.at(frame - 1).length;
            for (; frameOfRow(table, row) < 0; ++row)
                QVERIFY(table->model()->index(row, 1).data().toString().toLongLong() >= end);
        }
        QCOMPARE(frameOfRow(table, row), frame);
        const QStringList cells = rowCells(table, row);
        QCOMPARE(cells, lines.at(frame).split(QLatin1Char('\t')));
        QCOMPARE(cells.at(0), QString::number(frame));
        QCOMPARE(cells.at(1), QString::number(frames.at(frame).offset));
        QCOMPARE(cells.at(2), QString::number(frames.at(frame).length));
        QCOMPARE(cells.at(3), QString::number(frames.at(frame).bitrate));
        if (sideInfo.isEmpty()) {
            QCOMPARE(cells.mid(8), (QStringList{"-", "-", "-", "-", "-", "-"}));
            continue;
        }
        const QList<std::int64_t>& side = sideInfo.at(frame);
        QCOMPARE(cells.at(1).toLongLong(), side.at(0));
        QCOMPARE((QList<std::int64_t>{cells.at(8).toLongLong(), cells.at(9).toLongLong(),
                                      cells.at(10).toLongLong(), cells.at(11).toLongLong()}),
                 side.mid(2));
    }
}

// lame_vbr_v2.mp3 has fewer frames than the graph has pixels: each frame is a band of columns
// whose bar is as high as its bitrate, in proportion to the highest; the info frame has none.
void TestInspector::bitrateBarsFollowTheFrames() {
    const QString path = dataFile(QStringLiteral("stream/lame_vbr_v2.mp3"));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    const QList<OracleFrame> frames = oracleFrames(path);
    QCOMPARE(frames.size(), 25);
    const QImage picture = graph(details, "bitrateGraph")->picture();
    QVERIFY(picture.width() > 2 * frames.size());
    int highest = 0;
    for (const OracleFrame& frame : frames.mid(1))
        highest = std::max(highest, frame.bitrate);
    QCOMPARE(highest, 192);

    const int top = picture.height() - 1;
    for (int f = 0; f < frames.size(); ++f) {
        // The middle column of the frame's band.
        const int x = static_cast<int>((2 * f + 1) * picture.width() / (2 * frames.size()));
        if (f == 0) {
            QCOMPARE(barHeight(picture, x), 0);
            continue;
        }
        const double expected = static_cast<double>(frames.at(f).bitrate) * top / highest;
        QVERIFY2(std::abs(barHeight(picture, x) - expected) <= 1,
                 qPrintable(QStringLiteral("frame %1: %2 pixels for %3 kbit/s")
                                .arg(f)
                                .arg(barHeight(picture, x))
                                .arg(frames.at(f).bitrate)));
        // One frame: its mean is its maximum.
        QCOMPARE(meanHeight(picture, x), barHeight(picture, x));
    }
}

// 2400 frames in fewer columns: a column's bar is the maximum of its frames, with their mean in
// front of it.
void TestInspector::groupedColumnsShowMeanBeforeMaximum() {
    const QString path = window_.fixture(QStringLiteral("long.mp3"), longVbrStream());
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    const QList<OracleFrame> frames = oracleFrames(path);
    QCOMPARE(frames.size(), 2400);
    const QImage picture = graph(details, "bitrateGraph")->picture();
    const int width = picture.width();
    QVERIFY(width < frames.size());
    const int top = picture.height() - 1;
    int withBoth = 0;
    for (int x = 0; x < width; x += 7) {
        // The frames of column x, as the graph documents it.
        const qsizetype first = qsizetype{x} * frames.size() / width;
        const qsizetype end = qsizetype{x + 1} * frames.size() / width;
        int max = 0;
        double sum = 0;
        for (qsizetype f = first; f < end; ++f) {
            max = std::max(max, frames.at(f).bitrate);
            sum += frames.at(f).bitrate;
        }
        const double mean = sum / static_cast<double>(end - first);
        QVERIFY(std::abs(barHeight(picture, x) - static_cast<double>(max) * top / 192) <= 1);
        QVERIFY(std::abs(meanHeight(picture, x) - mean * top / 192) <= 1);
        if (barHeight(picture, x) > meanHeight(picture, x) + 1)
            ++withBoth;
    }
    QVERIFY(withBoth > 10);
}

// With more frames than columns, the white line of a selected frame stands in the one column
// that shows it, and a click there selects the first frame of that column.
void TestInspector::selectedFrameIsMarkedInItsColumn() {
    StreamDetailsWindow* details =
        inspect(window_, window_.fixture(QStringLiteral("long.mp3"), longVbrStream()));
    QVERIFY(details != nullptr);
    StreamGraph* bitrate = graph(details, "bitrateGraph");
    const int width = bitrate->picture().width();
    QVERIFY(width < 2400);
    for (const int frame : {0, 1000, 1234, 1999, 2399}) {
        details->inspector()->selectFrame(frame);
        const int x = columnShowing(frame, 2400, width);
        QCOMPARE(columnsOf(bitrate->picture(), StreamGraph::Selected), QList<int>{x});
        QTest::mouseClick(bitrate, Qt::LeftButton, {}, {x, 10});
        QCOMPARE(bitrate->selectedFrame(), std::optional<std::int64_t>(qsizetype{x} * 2400 / width));
        QCOMPARE(frameTable(details)->currentIndex().row(), qsizetype{x} * 2400 / width);
    }
}

void TestInspector::tooltipTellsFramesTimeBytesAndValue_data() {
    QTest::addColumn<bool>("grouped"); // the long stream, else lame_vbr_v2.mp3
    QTest::addColumn<int>("frame");    // whose column the mouse rests on

    QTest::newRow("the info frame") << false << 0;
    QTest::newRow("a frame of its own") << false << 3;
    QTest::newRow("the last frame") << false << 24;
    QTest::newRow("a group of frames") << true << 1000;
}

// As the form's graph tells its columns: which frames, their time and bytes, and the value.
void TestInspector::tooltipTellsFramesTimeBytesAndValue() {
    QFETCH(bool, grouped);
    QFETCH(int, frame);
    const QString path = grouped ? window_.fixture(QStringLiteral("long.mp3"), longVbrStream())
                                 : dataFile(QStringLiteral("stream/lame_vbr_v2.mp3"));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    StreamGraph* bitrate = graph(details, "bitrateGraph");
    const QList<OracleFrame> frames = oracleFrames(path);
    const int width = bitrate->width(); // logical pixels; the test runs at scale 1
    QCOMPARE(bitrate->picture().width(), width);
    // The first column that shows the frame, and the frames it shows.
    const int x = grouped ? columnShowing(frame, frames.size(), width)
                          : static_cast<int>((qsizetype{frame} * width + frames.size() - 1) / frames.size());
    const qsizetype first = qsizetype{x} * frames.size() / width;
    const qsizetype last = std::max(qsizetype{x + 1} * frames.size() / width, first + 1) - 1;
    QVERIFY(first <= frame && frame <= last);

    const bool info = !grouped; // lame_vbr_v2.mp3 begins with its info frame
    const auto seconds = [info](qsizetype f) {
        return static_cast<double>(info && f > 0 ? f - 1 : f) * 1152 / 44100;
    };
    QString expected;
    if (first == last) {
        expected = QStringLiteral("Frame %1 (%2), Bytes %3–%4: ")
                       .arg(first)
                       .arg(timeText(seconds(first)))
                       .arg(frames.at(first).offset)
                       .arg(frames.at(first).offset + frames.at(first).length - 1);
        expected += first == 0 ? QStringLiteral("keine Audiodaten; Info-Frame")
                               : QStringLiteral("Bitrate %1 kBit/s").arg(frames.at(first).bitrate);
    } else {
        int max = 0;
        double sum = 0;
        for (qsizetype f = first; f <= last; ++f) {
            max = std::max(max, frames.at(f).bitrate);
            sum += frames.at(f).bitrate;
        }
        expected =
            QStringLiteral("Frames %1–%2 (%3–%4), Bytes %5–%6: Bitrate Mittel %7 kBit/s, höchstens %8 kBit/s")
                .arg(first)
                .arg(last)
                .arg(timeText(seconds(first)), timeText(seconds(last + 1)))
                .arg(frames.at(first).offset)
                .arg(frames.at(last).offset + frames.at(last).length - 1)
                .arg(QString::number(sum / static_cast<double>(last - first + 1), 'f', 1)
                         .replace(QLatin1Char('.'), QLatin1Char(',')))
                .arg(max);
    }
    QCOMPARE(toolTipAt(bitrate, {x, bitrate->height() / 2}), expected);
}

void TestInspector::syncLossesAndCutFrameAreMarked_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("lossFrames"); // the frames after the losses
    QTest::addColumn<bool>("truncated");

    // Chain breaks at 2089 and 5533; the frames at 2189 and 5751 follow them (frames.py).
    QTest::newRow("sync losses") << "stream/sync_losses.mp3" << QList<int>{5, 13} << false;
    QTest::newRow("cut last frame") << "stream/truncated_last_frame.mp3" << QList<int>{} << true;
}

// Yellow lines one pixel wide where the stream broke, magenta at the right edge after a cut last
// frame.
void TestInspector::syncLossesAndCutFrameAreMarked() {
    QFETCH(QString, file);
    QFETCH(QList<int>, lossFrames);
    QFETCH(bool, truncated);
    StreamDetailsWindow* details = inspect(window_, dataFile(file));
    QVERIFY(details != nullptr);
    for (const char* name : {"bitrateGraph", "reservoirGraph", "unusedGraph"}) {
        const QImage picture = graph(details, name)->picture();
        const auto frames = static_cast<int>(details->inspector()->store()->size());
        QList<int> expected;
        for (const int frame : lossFrames)
            expected.append(static_cast<int>((qsizetype{frame} * picture.width() + frames - 1) / frames));
        QCOMPARE(columnsOf(picture, StreamGraph::SyncLoss), expected);
        QCOMPARE(columnsOf(picture, StreamGraph::Truncated),
                 truncated ? QList<int>{picture.width() - 1} : QList<int>{});
    }
    for (const int frame : lossFrames)
        QVERIFY(toolTipAt(graph(details, "bitrateGraph"),
                          {static_cast<int>((qsizetype{frame} * graph(details, "bitrateGraph")->width() +
                                             details->inspector()->store()->size() - 1) /
                                            details->inspector()->store()->size()),
                           5})
                    .endsWith(QStringLiteral("; ein Sync-Verlust")));
}

void TestInspector::csvIsTheFrameTable_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("tagged"); // an ID3v2 tag put before it

    QTest::newRow("VBR with an ID3v2 tag") << "stream/lame_vbr_v2.mp3" << true;
    QTest::newRow("sync losses") << "stream/sync_losses.mp3" << false;
    QTest::newRow("Layer II") << "l2_48000_128_joint.mp2" << false;
}

// The frame table's heading and lines, joined by commas, as the command line's --frames writes
// them.
void TestInspector::csvIsTheFrameTable() {
    QFETCH(QString, file);
    QFETCH(bool, tagged);
    const QString path =
        tagged ? window_.fixture(QStringLiteral("tagged.mp3"), id3Tag() + dataBytes(file)) : dataFile(file);
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);

    const QString csv = window_.filePath(QStringLiteral("frames.csv"));
    ModalDriver driver;
    driver.saveFile(csv);
    QTest::mouseClick(commandButton(details, ExportEntry), Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QFile written(csv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const QStringList lines = frameLines(path, ',');
    QCOMPARE(bytes, QByteArray::fromStdString(mpeg::frameTableHeader(',')) +
                        lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    QCOMPARE(lines.size(), oracleFrames(path).size());

    // The same table as the command line's --frames --deep prints it after the header lines, its
    // tabs as commas.
    QString printed = QString::fromUtf8(
        runCli({QStringLiteral("--frames"), QStringLiteral("--deep"), QStringLiteral("--"), path}));
    const qsizetype table = printed.indexOf(QStringLiteral("\nframe\toffset\t"));
    QVERIFY(table > 0);
    QCOMPARE(QString::fromUtf8(bytes), printed.mid(table + 1).replace(QLatin1Char('\t'), QLatin1Char(',')));
}

void TestInspector::savedPngIsTheGraph_data() {
    QTest::addColumn<QString>("graphName");
    QTest::addColumn<bool>("fromMenu"); // the graph's context menu, else the window's button

    QTest::newRow("bitrate, from the button") << "bitrateGraph" << false;
    QTest::newRow("reservoir, from its menu") << "reservoirGraph" << true;
    QTest::newRow("unused bytes, from its menu") << "unusedGraph" << true;
}

// The picture of the graph, pixel for pixel: the one whose menu was used, or the one that had
// the focus last (the bitrate's at first).
void TestInspector::savedPngIsTheGraph() {
    QFETCH(QString, graphName);
    QFETCH(bool, fromMenu);
    StreamDetailsWindow* details = inspect(window_, dataFile(QStringLiteral("stream/sync_losses.mp3")));
    QVERIFY(details != nullptr);
    StreamGraph* shown = graph(details, qPrintable(graphName));
    details->inspector()->selectFrame(7);

    const QString png = window_.filePath(QStringLiteral("graph.png"));
    ModalDriver driver;
    if (fromMenu) {
        driver.chooseMenuEntry(SaveGraphEntry).saveFile(png);
        openContextMenu(shown, {10, 10});
    } else {
        driver.saveFile(png);
        QTest::mouseClick(commandButton(details, SaveGraphEntry), Qt::LeftButton);
    }
    QCOMPARE(driver.problems(), QString());
    const QImage saved(png);
    QVERIFY(!saved.isNull());
    // The graph's own picture, pixel for pixel, with its caption, scale and time axis around it.
    QRect area;
    const QImage composed = details->inspector()->savedPicture(shown, &area);
    QCOMPARE(saved.size(), composed.size());
    QVERIFY(saved.width() > shown->picture().width() && saved.height() > shown->picture().height());
    const QImage bars = saved.copy(area).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(bars, shown->picture().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(columnsOf(bars, StreamGraph::Selected).size(), 1);
    // Text above the bars (the caption), left of them (the scale) and under them (the axis).
    const QRgb ground = saved.pixel(0, 0);
    const auto inked = [&saved, ground](const QRect& part) {
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (saved.pixel(x, y) != ground)
                    return true;
        return false;
    };
    QVERIFY(inked(QRect(area.left(), 0, area.width(), area.top())));
    QVERIFY(inked(QRect(0, area.top(), area.left(), area.height())));
    QVERIFY(inked(QRect(area.left(), area.bottom() + 1, area.width(), saved.height() - area.bottom() - 1)));
}

void TestInspector::failedWriteShowsBoxAndLeavesNoFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("full"); // no byte can be written once the file is open, as on a full disk
    QTest::addColumn<QString>("message");

    const QString framesFailed = QStringLiteral("Die Frames konnten nicht gespeichert werden.");
    const QString graphFailed = QStringLiteral("Die Grafik konnte nicht gespeichert werden.");
    QTest::newRow("CSV, no such folder")
        << ExportEntry << "no such folder/frames.csv" << false << framesFailed;
    QTest::newRow("CSV, full disk") << ExportEntry << "frames.csv" << true << framesFailed;
    QTest::newRow("PNG, no such folder")
        << SaveGraphEntry << "no such folder/graph.png" << false << graphFailed;
    QTest::newRow("PNG, full disk") << SaveGraphEntry << "graph.png" << true << graphFailed;
}

// Whether the file cannot be made or its bytes cannot be written, the user is told, and nothing
// is left behind: no file of that name, no half-written one beside it.
void TestInspector::failedWriteShowsBoxAndLeavesNoFile() {
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(bool, full);
    QFETCH(QString, message);
    StreamDetailsWindow* details = inspect(window_, dataFile(QStringLiteral("stream/lame_vbr_v2.mp3")));
    QVERIFY(details != nullptr);
    const QStringList before = QDir(window_.folderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    FullDisk disk;
    const QString path = window_.filePath(name);
    ModalDriver driver;
    driver.saveFile(path).closeBox();
    if (full)
        QVERIFY(disk.fill());
    QTest::mouseClick(commandButton(details, command), Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.boxes().first().text, message);
    QCOMPARE(driver.boxes().first().icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(window_.folderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// A save over something that is not a regular file is refused and leaves it as it was; a save
// over a regular file that fails part way leaves the old file whole. (/dev/full, a link to
// /dev/stdout: a failed write must never unlink them.)
void TestInspector::saveNeverRemovesWhatWasThere() {
    const QDir folder(window_.folderPath());
    const QString pipe = folder.filePath(QStringLiteral("pipe.csv"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = folder.filePath(QStringLiteral("link.csv"));
    QVERIFY(QFile::link(pipe, link));
    const auto write = [](QIODevice& file) {
        return file.write("frame,offset\n") == 13;
    };
    for (const QString& target : {pipe, link, QStringLiteral("/dev/null"), folder.path()}) {
        QVERIFY2(!SaveFile::refusal(target).isEmpty(), qPrintable(target));
        QVERIFY(!SaveFile::write(target, write));
    }
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(pipe).isFile(), false);
    QVERIFY(QFileInfo::exists(pipe));

    const QString old = window_.fixture(QStringLiteral("old.csv"), QByteArray("old bytes\n"));
    {
        FullDisk disk;
        QVERIFY(disk.fill());
        QVERIFY(!SaveFile::write(old, write));
    }
    QFile kept(old);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old bytes\n"));
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("old.csv")),
             QStringList{QStringLiteral("old.csv")});
    QVERIFY(SaveFile::write(old, write));
}

// The map strip shows the file's ranges in file order and names the one under the mouse; a click
// on a run of audio frames selects its first frame. The time axis under the graphs spans the
// stream's seconds.
void TestInspector::mapStripAndTimeAxis() {
    const QString path = dataFile(QStringLiteral("stream/sync_losses.mp3"));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    auto* strip = details->findChild<MapStrip*>(QStringLiteral("mapStrip"));
    QVERIFY(strip != nullptr && strip->isVisible());
    QStringList kinds;
    for (const mpeg::MapRange& range : strip->ranges())
        kinds.append(QString::fromUtf8(mpeg::rangeKindText(range.kind)));
    // 100 bytes spliced in at 2089, the frame at 5115 cut short and 218 bytes skipped after it.
    QCOMPARE(kinds, (QStringList{QStringLiteral("audio"), QStringLiteral("junk"), QStringLiteral("audio"),
                                 QStringLiteral("junk"), QStringLiteral("audio")}));
    QCOMPARE(MapStrip::describe(strip->ranges()[1]),
             QStringLiteral("weder Tag noch Frame, Bytes 2089–2188 (wo die Kette der Frames riss)"));
    QVERIFY(details->findChild<QLabel*>(QStringLiteral("mapLegend"))
                ->text()
                .contains(QStringLiteral("Audio-Frames")));

    // The middle of the second run: its first frame is frame 5, at 2189.
    const mpeg::MapRange& run = strip->ranges()[2];
    const std::int64_t end = strip->ranges().back().offset + strip->ranges().back().length;
    const int x = static_cast<int>((run.offset + run.length / 2) * strip->width() / end);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() / 2));
    QCOMPARE(currentFrame(frameTable(details)), 5);
    QCOMPARE(frameTable(details)->currentIndex().siblingAtColumn(1).data().toString(),
             QStringLiteral("2189"));

    const auto* axis = details->findChild<TimeAxis*>(QStringLiteral("timeAxis"));
    QVERIFY(axis != nullptr && axis->isVisible());
    QCOMPARE(std::lround(axis->seconds() * 1000), 522L); // 20 frames of 1152 samples at 44100 Hz
    QVERIFY(axis->tickStep(axis->width()) > 0);
}

void TestInspector::findingSelectsItsFrame_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("finding"); // the start of its line
    QTest::addColumn<int>("frame");       // the frame it selects

    // The chain breaks at 2089; the frame after the skipped bytes is frame 5, at 2189.
    QTest::newRow("sync loss") << "stream/sync_losses.mp3"
                               << "sync-loss bei 2089 (2): " << 5;
    // The stream begins in the middle: its first frame reaches back into bytes that are not there.
    QTest::newRow("starts mid-stream") << "check/cut_start.mp3"
                                       << "starts-mid-stream bei 0 (2): " << 0;
}

void TestInspector::findingSelectsItsFrame() {
    QFETCH(QString, file);
    QFETCH(QString, finding);
    QFETCH(int, frame);
    StreamDetailsWindow* details = inspect(window_, dataFile(file));
    QVERIFY(details != nullptr);
    auto* findings = details->findChild<QListWidget*>(QStringLiteral("findings"));
    QListWidgetItem* item = nullptr;
    for (int row = 0; row < findings->count(); ++row) {
        if (findings->item(row)->text().startsWith(finding))
            item = findings->item(row);
    }
    QVERIFY2(item != nullptr, qPrintable(finding));

    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, findings->visualItemRect(item).center());
    const QTableView* table = frameTable(details);
    QCOMPARE(currentFrame(table), frame);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->currentIndex().siblingAtColumn(1).data().toString(),
             QString::number(oracleFrames(dataFile(file)).at(frame).offset));
    for (const StreamGraph* shown : details->inspector()->graphs())
        QCOMPARE(shown->selectedFrame(), std::optional<std::int64_t>(frame));
    if (file.contains(QStringLiteral("cut_start")))
        keepInspectorPicture(details, QStringLiteral("inspector-cut-start.png"));
}

// A click on a graph selects the first frame of its column in the table; a row chosen in the
// table is marked in every graph, white, in the columns that show it.
void TestInspector::graphAndTableSelectEachOther() {
    StreamDetailsWindow* details = inspect(window_, dataFile(QStringLiteral("stream/lame_vbr_v2.mp3")));
    QVERIFY(details != nullptr);
    StreamGraph* bitrate = graph(details, "bitrateGraph");
    QTableView* table = frameTable(details);
    const int frames = table->model()->rowCount();
    const int x = bitrate->width() / 2;
    QTest::mouseClick(bitrate, Qt::LeftButton, {}, {x, 10});
    QCOMPARE(table->currentIndex().row(), x * frames / bitrate->width());

    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    const int chosen = x * frames / bitrate->width() + 1;
    QCOMPARE(table->currentIndex().row(), chosen);
    for (StreamGraph* shown : details->inspector()->graphs()) {
        QCOMPARE(shown->selectedFrame(), std::optional<std::int64_t>(chosen));
        // In the middle of the frame's band of columns.
        const qsizetype width = shown->picture().width();
        const auto first = static_cast<int>((chosen * width + frames - 1) / frames);
        const auto end = static_cast<int>(((chosen + 1) * width + frames - 1) / frames);
        QCOMPARE(columnsOf(shown->picture(), StreamGraph::Selected), QList<int>{(first + end - 1) / 2});
    }
}

// Every command by key: Tab and Alt with a caption's letter reach the graphs, whose arrow keys
// choose frames; Ctrl+E exports the frames, Ctrl+S saves the graph that has the focus.
void TestInspector::keyboardReachesEveryCommand() {
    StreamDetailsWindow* details = inspect(window_, dataFile(QStringLiteral("stream/lame_vbr_v2.mp3")));
    QVERIFY(details != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(details));
    StreamGraph* unused = graph(details, "unusedGraph");
    const QTableView* table = frameTable(details);
    for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != unused; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), unused);
    // Alt and the marked letter of a graph's caption.
    QTest::keyClick(unused, Qt::Key_B, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), graph(details, "bitrateGraph"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), unused);
    QTest::keyClick(unused, Qt::Key_End);
    QCOMPARE(table->currentIndex().row(), 24);
    QTest::keyClick(unused, Qt::Key_Home);
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::keyClick(unused, Qt::Key_Right);
    QTest::keyClick(unused, Qt::Key_Right);
    QCOMPARE(table->currentIndex().row(), 2);
    QTest::keyClick(unused, Qt::Key_Left);
    QCOMPARE(table->currentIndex().row(), 1);

    const QString png = window_.filePath(QStringLiteral("unused.png"));
    const QString csv = window_.filePath(QStringLiteral("frames.csv"));
    {
        ModalDriver driver;
        driver.saveFile(png);
        QTest::keyClick(unused, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(driver.problems(), QString());
    }
    // The window is the active one again once the dialog has gone, as a user makes it.
    details->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(details));
    {
        ModalDriver driver;
        driver.saveFile(csv);
        QTest::keyClick(unused, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(driver.problems(), QString());
    }
    QRect area;
    details->inspector()->savedPicture(unused, &area);
    QCOMPARE(QImage(png).copy(area).convertToFormat(QImage::Format_RGB32),
             unused->picture().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(QFileInfo(csv).size(), QByteArray::fromStdString(mpeg::frameTableHeader(',')).size() +
                                        frameLines(dataFile(QStringLiteral("stream/lame_vbr_v2.mp3")), ',')
                                            .join(QLatin1Char('\n'))
                                            .toUtf8()
                                            .size() +
                                        1);
}

// Verdict and findings first, then the stream's figures as the command line reports them.
void TestInspector::summaryReadsAsTheReport() {
    const QString path = dataFile(QStringLiteral("check/cut_start.mp3"));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    auto* verdict = details->findChild<QLabel*>(QStringLiteral("verdict"));
    QVERIFY(verdict->isVisible());
    // Of its 14 frames the first two reach back into bytes that are not there, and are not judged
    // (mpegheader-cli --frames --deep: "-" twice, "no" twelve times).
    QCOMPARE(verdict->text(), QStringLiteral("Warnungen"));
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("deepLook"))->text(),
             QStringLiteral("In die Frames geschaut: 12 Layer-III-Frames gelesen, keiner beschädigt."));
    auto* findings = details->findChild<QListWidget*>(QStringLiteral("findings"));
    QVERIFY(findings->isVisible());
    QVERIFY(findings->item(0)->text().startsWith(
        QStringLiteral("starts-mid-stream bei 0 (2): der Stream beginnt mitten in einem kodierten Stream")));

    // The report's fields under their names; the values that are fields of the form as the
    // command line has them, the duration as a clock reads it.
    const auto* stream = details->findChild<QGroupBox*>(QStringLiteral("streamBox"));
    const QMap<QString, QString> shown = formRows(stream);
    const QMap<QString, QString> cli = cliStreamRows(path);
    QCOMPARE(shown.keys(), cli.keys());
    for (const char* field :
         {"First Frame", "MPEG Version", "MPEG Layer", "Sampling Rate", "Mode", "Frames", "Bitrate Mode",
          "Bitrate", "Min Bitrate", "Max Bitrate", "Truncated Last Frame"})
        QCOMPARE(shown.value(QString::fromLatin1(field)), cli.value(QString::fromLatin1(field)));
    const double seconds = cli.value(QStringLiteral("Duration")).chopped(2).toDouble();
    QCOMPARE(shown.value(QStringLiteral("Duration")), timeText(seconds));
    QCOMPARE(shown.value(QStringLiteral("Frames")), QString::number(oracleFrames(path).size()));
}

// The form shows "Sync nicht $FFF" for a file that begins with an ID3v2 tag; the details show
// the header of the first audio frame behind it and its Xing frame, in the form's words: what the
// form shows for the same frame at the start of a file.
void TestInspector::firstFrameHeaderBehindTag() {
    // The Xing frame is 417 bytes long.
    const QString plain = window_.fixture(QStringLiteral("audio.mp3"),
                                          dataBytes(QStringLiteral("stream/lame_vbr_v2.mp3")).mid(417));
    QCOMPARE(runHeaderCommand(window_.form(), plain), QString());
    QMap<QString, QString> formTexts;
    const QList<QPair<QLabel*, QLineEdit*>> fields{
        {window_.form().Label1, window_.form().Edit1},   {window_.form().Label2, window_.form().Edit2},
        {window_.form().Label3, window_.form().Edit3},   {window_.form().Label4, window_.form().Edit4},
        {window_.form().Label5, window_.form().Edit5},   {window_.form().Label6, window_.form().Edit6},
        {window_.form().Label7, window_.form().Edit7},   {window_.form().Label15, window_.form().Edit8},
        {window_.form().Label8, window_.form().Edit9},   {window_.form().Label9, window_.form().Edit10},
        {window_.form().Label10, window_.form().Edit11}, {window_.form().Label11, window_.form().Edit12},
        {window_.form().Label12, window_.form().Edit13}};
    for (const auto& [label, edit] : fields)
        formTexts[label->text()] = edit->text();
    formTexts[QStringLiteral("Bitrate Index")] = window_.form().Label14->text();

    const QString tagged = window_.fixture(QStringLiteral("tagged.mp3"),
                                           id3Tag() + dataBytes(QStringLiteral("stream/lame_vbr_v2.mp3")));
    StreamDetailsWindow* details = inspect(window_, tagged);
    QVERIFY(details != nullptr);
    QCOMPARE(window_.form().Edit1->text(), QStringLiteral("Sync nicht $FFF"));
    const auto* header = details->findChild<QGroupBox*>(QStringLiteral("headerBox"));
    QVERIFY(header->isVisible());
    QCOMPARE(header->title(), QStringLiteral("Erster Audio-Frame, bei Byte 1441"));
    QCOMPARE(formRows(header), formTexts);
    keepInspectorPicture(details, QStringLiteral("inspector-vbr-id3v2.png"));
}

// An MPEG 2.5 frame has an 11-bit sync word: the form's decoder, which reads 12 bits, says "Sync
// nicht $FFF", "MPEG 2" and 16000 Hz for it; the details show the frame as the stream has it.
void TestInspector::firstFrameHeaderOfMpeg25() {
    StreamDetailsWindow* details =
        inspect(window_, dataFile(QStringLiteral("stream/lame_mpeg25_8000_cbr8_mono.mp3")));
    QVERIFY(details != nullptr);
    const QMap<QString, QString> rows = formRows(details->findChild<QGroupBox*>(QStringLiteral("headerBox")));
    QCOMPARE(rows.value(QStringLiteral("Sync Word")), QStringLiteral("Sync ok (11 bits)"));
    QCOMPARE(rows.value(QStringLiteral("MPEG Version")), QStringLiteral("MPEG 2.5"));
    QCOMPARE(rows.value(QStringLiteral("Sampling Rate")), QStringLiteral("8000 Hz"));
    QCOMPARE(rows.value(QStringLiteral("Bitrate")), QStringLiteral("8 kBit/s"));
}

// A table that keeps fewer frames than the stream has says so; the graphs show every frame, and
// a frame past the table is still marked in them.
void TestInspector::tableSaysWhatItLeavesOut() {
    const QString path = dataFile(QStringLiteral("stream/lame_vbr_v2.mp3"));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    auto* note = details->findChild<QLabel*>(QStringLiteral("tableNote"));
    QVERIFY(!note->isVisible());
    details->close();
    details->setTableLimit(10);
    QCOMPARE(inspect(window_, path), details);

    QCOMPARE(frameTable(details)->model()->rowCount(), 10);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(),
             QStringLiteral("Die Tabelle zeigt die ersten 10 von 25 Frames; die Frames ab 10 fehlen "
                            "in ihr und im CSV-Export. Die Grafiken zeigen alle."));
    StreamGraph* bitrate = graph(details, "bitrateGraph");
    QVERIFY(toolTipAt(bitrate, {bitrate->width() - 1, 5}).startsWith(QStringLiteral("Frame 24 ")));
    QTest::keyClick(bitrate, Qt::Key_End);
    QCOMPARE(bitrate->selectedFrame(), std::optional<std::int64_t>(24));
    QVERIFY(!frameTable(details)->selectionModel()->hasSelection());
}

// A finding whose frame lies past the frames the table keeps is marked in the graphs, which show
// every frame, and the note says the table does not hold its row.
void TestInspector::findingPastTheTableIsMarked() {
    const QString path = dataFile(QStringLiteral("stream/sync_losses.mp3"));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    details->close();
    details->setTableLimit(10);
    QCOMPARE(inspect(window_, path), details);

    // reservoir-underflow at 5751: frame 13, after the cut (tests/data/README.md).
    auto* findings = details->findChild<QListWidget*>(QStringLiteral("findings"));
    QListWidgetItem* item = nullptr;
    for (int row = 0; row < findings->count(); ++row) {
        if (findings->item(row)->text().startsWith(QStringLiteral("reservoir-underflow bei 5751")))
            item = findings->item(row);
    }
    QVERIFY(item != nullptr);
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, findings->visualItemRect(item).center());
    for (const StreamGraph* shown : details->inspector()->graphs())
        QCOMPARE(shown->selectedFrame(), std::optional<std::int64_t>(13));
    QVERIFY(!frameTable(details)->selectionModel()->hasSelection());
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("tableNote"))->text(),
             QStringLiteral("Frame 13 ist nicht in der Tabelle: sie behält die ersten 10 von 20 Frames. "
                            "Die Grafiken zeigen ihn."));
}

// A lame file whose frame 8 (at 3342, as mpegheader-cli --frames --deep tells) says big_values 511
// for its first granule and channel, more pairs than a granule has lines (side information bits
// 32 to 40, bytes 3350 and 3351): the verdict says the window looked inside the frames
// and found one damaged; the finding selects frame 8, whose "Beschädigt" cell alone says "yes", in
// red, its tooltip naming the granule, channel and what failed; every graph marks its columns in
// cyan, and the tooltip there counts it.
void TestInspector::damagedFrameIsMarkedAndDescribed() {
    QByteArray bytes = dataBytes(QStringLiteral("deep/l3_44100_cbr128_joint.mp3"));
    bytes[3350] = static_cast<char>(0xFF);
    bytes[3351] = static_cast<char>(bytes[3351] | 0x80);
    StreamDetailsWindow* details = inspect(window_, window_.fixture(QStringLiteral("damaged.mp3"), bytes));
    QVERIFY(details != nullptr);
    const QTableView* table = frameTable(details);
    const int frames = table->model()->rowCount();
    QCOMPARE(frames, 22);
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("verdict"))->text(), QStringLiteral("Fehler"));
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("deepLook"))->text(),
             QStringLiteral("In die Frames geschaut: 21 Layer-III-Frames gelesen, einer beschädigt."));

    auto* findings = details->findChild<QListWidget*>(QStringLiteral("findings"));
    QVERIFY(findings->item(0)->text().startsWith(QStringLiteral(
        "damaged-frame bei 3342: 1 Layer-III-Frame enthält Main-Data, die sich nicht so dekodieren lassen")));
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {},
                      findings->visualItemRect(findings->item(0)).center());
    QCOMPARE(table->currentIndex().row(), 8);

    const int column = columnUnder(table, QStringLiteral("Beschädigt"));
    QVERIFY(column >= 0);
    for (int row = 0; row < frames; ++row) {
        const QModelIndex cell = table->model()->index(row, column);
        QCOMPARE(cell.data().toString(), row == 0   ? QStringLiteral("-")
                                         : row == 8 ? QStringLiteral("yes")
                                                    : QStringLiteral("no"));
        QCOMPARE(cell.data(Qt::ToolTipRole).isValid(), row == 8);
        QCOMPARE(table->model()->index(row, 0).data(Qt::BackgroundRole).isValid(), row == 8);
    }
    const QModelIndex damaged = table->model()->index(8, column);
    QCOMPARE(damaged.data(Qt::ForegroundRole).value<QBrush>().color().rgb(), FrameTableModel::DamagedText);
    QCOMPARE(damaged.data(Qt::BackgroundRole).value<QBrush>().color().rgb(), FrameTableModel::DamagedRow);
    QCOMPARE(table->model()->index(8, 0).data(Qt::ToolTipRole), damaged.data(Qt::ToolTipRole));
    const QString tip = damaged.data(Qt::ToolTipRole).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^Beschädigt: Granule [01], Kanal [01]: .+$"))
                 .match(tip)
                 .hasMatch(),
             qPrintable(tip));

    keepInspectorPicture(details, QStringLiteral("inspector-damaged-frame.png"));
    table->selectionModel()->clear();
    for (const StreamGraph* shown : details->inspector()->graphs()) {
        const QImage picture = const_cast<StreamGraph*>(shown)->picture();
        const qsizetype width = picture.width();
        const auto first = static_cast<int>((8 * width + frames - 1) / frames);
        const auto end = static_cast<int>((9 * width + frames - 1) / frames);
        QCOMPARE(columnsOf(picture, StreamGraph::Damaged), QList<int>{(first + end - 1) / 2});
    }
    StreamGraph* bitrate = graph(details, "bitrateGraph");
    const int x = (8 * bitrate->width() + frames - 1) / frames;
    QVERIFY(toolTipAt(bitrate, {x, 5}).endsWith(QStringLiteral("; ein beschädigter Frame")));
}

// A walk of 64 GiB tells how far it has come; closing the window ends it, and nothing comes
// on show afterwards.
void TestInspector::closingDuringWalkShowsNothing() {
    const QString huge = window_.sparseFixture(QStringLiteral("huge.mp3"), goodHeader(), Q_INT64_C(64) << 30);
    QCOMPARE(runHeaderCommand(window_.form(), huge), QString());
    ModalDriver driver;
    driver.chooseMenuEntry(QStringLiteral("Stream-Details …"));
    openContextMenu(window_.form().Label1, {2, 2});
    StreamDetailsWindow* details = window_.form().detailsWindow();
    QVERIFY(details->isBusy());
    QSignalSpy ended(details, &StreamDetailsWindow::walkEnded);
    auto* bar = details->findChild<QProgressBar*>();
    QTRY_VERIFY(bar->maximum() == 1000 && bar->value() > 0);
    QVERIFY(bar->isVisible());
    QVERIFY(bar->text().endsWith(QStringLiteral(" %")));
    for (const QString& command : {ExportEntry, SaveGraphEntry})
        QVERIFY(!commandButton(details, command)->isEnabled());

    details->close();
    QTRY_COMPARE(details->runningWalks(), std::size_t{0});
    QTest::qWait(200);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(frameTable(details)->model()->rowCount(), 0);
    QCOMPARE(details->text(), QString());
    QVERIFY(!details->inspector()->graphs().front()->hasValues());
}

int main(int argc, char* argv[]) {
    return runTests<TestInspector>(argc, argv);
}

#include "tst_inspector.moc"
