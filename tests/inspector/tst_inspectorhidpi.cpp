// The inspector's graphs on a screen of twice the pixel density (CTest runs this with
// QT_SCALE_FACTOR=2): each graph draws into a picture of the screen's device pixels, twice its
// logical size, and shows exactly that picture; every column is a sharp stack of whole device
// pixels in the graph's colours, and every line is two device pixels wide. The repair's map strip
// hatches and outlines the bytes it changes in whole device pixels too.
#include "inspector/InspectorView.h"
#include "inspector/MapStrip.h"
#include "inspector/StreamGraph.h"
#include "mainwindow/StreamDetailsWindow.h"
#include "tests/inspector/InspectorTestSupport.h"

#include <QDir>
#include <QToolButton>
#include <algorithm>
#include <set>

using namespace windowtest;
using namespace inspectortest;

namespace {

constexpr qreal Ratio = 2;

// Runs of neighbouring columns: {first, count} for each.
QList<QPair<int, int>> runsOf(const QList<int>& columns) {
    QList<QPair<int, int>> runs;
    for (const int column : columns) {
        if (!runs.isEmpty() && runs.back().first + runs.back().second == column)
            ++runs.back().second;
        else
            runs.append({column, 1});
    }
    return runs;
}

// The first device column that is neither one colour from top to bottom nor background above
// dark red above red, described; empty when there is none.
QString firstBlurredColumn(const QImage& picture) {
    const QList<QRgb> order{StreamGraph::Back, StreamGraph::Maximum, StreamGraph::Mean};
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb top = picture.pixel(x, 0);
        if (!order.contains(top)) {
            for (int y = 0; y < picture.height(); ++y) {
                if (picture.pixel(x, y) != top)
                    return QStringLiteral("column %1 row %2: a line with a gap").arg(x).arg(y);
            }
            continue;
        }
        qsizetype rank = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const qsizetype here = order.indexOf(picture.pixel(x, y));
            if (here < rank)
                return QStringLiteral("column %1 row %2: %3")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(picture.pixel(x, y)).name());
            rank = here;
        }
    }
    return {};
}

} // namespace

class TestInspectorHiDpi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void graphsAreSharp_data();
    void graphsAreSharp();
    void repairMarksAreSharp();

private:
    WindowFixture window_;
};

void TestInspectorHiDpi::init() {
    window_.open();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(window_.form().devicePixelRatioF() == Ratio, "run with QT_SCALE_FACTOR=2");
}

void TestInspectorHiDpi::cleanup() {
    window_.close();
}

void TestInspectorHiDpi::graphsAreSharp_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lossLines");

    QTest::newRow("VBR") << "stream/lame_vbr_v2.mp3" << 0;
    QTest::newRow("sync losses") << "stream/sync_losses.mp3" << 2;
}

void TestInspectorHiDpi::graphsAreSharp() {
    QFETCH(QString, file);
    QFETCH(int, lossLines);
    StreamDetailsWindow* details = inspect(window_, dataFile(file));
    QVERIFY(details != nullptr);
    details->inspector()->selectFrame(7);
    const std::set<QRgb> palette{StreamGraph::Back,     StreamGraph::Mean,      StreamGraph::Maximum,
                                 StreamGraph::SyncLoss, StreamGraph::Truncated, StreamGraph::Selected};
    for (StreamGraph* shownGraph : details->inspector()->graphs()) {
        const QImage picture = shownGraph->picture();
        QCOMPARE(picture.devicePixelRatio(), Ratio);
        QCOMPARE(picture.size(), shownGraph->size() * 2);
        // On screen, device pixel for device pixel.
        const QPixmap grabbed = shownGraph->grab();
        QCOMPARE(grabbed.devicePixelRatio(), Ratio);
        QCOMPARE(grabbed.toImage().convertToFormat(QImage::Format_RGB32),
                 picture.convertToFormat(QImage::Format_RGB32));

        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        QVERIFY(colours.contains(StreamGraph::Mean));
        QVERIFY2(std::includes(palette.begin(), palette.end(), colours.begin(), colours.end()),
                 qPrintable(shownGraph->objectName()));
        QCOMPARE(firstBlurredColumn(picture), QString());
        // Lines one logical pixel wide: two device columns.
        QCOMPARE(runsOf(columnsOf(picture, StreamGraph::Selected)).size(), 1);
        QCOMPARE(runsOf(columnsOf(picture, StreamGraph::Selected)).front().second, 2);
        const QList<QPair<int, int>> losses = runsOf(columnsOf(picture, StreamGraph::SyncLoss));
        QCOMPARE(losses.size(), lossLines);
        for (const auto& [first, count] : losses)
            QCOMPARE(count, 2);
    }
    const QString folder = qEnvironmentVariable("MPEGHEADER_PICTURE_DIR");
    if (!folder.isEmpty())
        details->grab().save(
            QDir(folder).filePath(QStringLiteral("inspector-at-scale-2-%1.png").arg(lossLines)));
}

// The 300 bytes of junk after the ID3v2 tag, marked on the plan's strip: every device pixel is a
// range's colour, the hatch's black or the outline's white, and the outline is two device pixels
// wide on each side.
void TestInspectorHiDpi::repairMarksAreSharp() {
    const QString path =
        window_.fixture(QStringLiteral("damaged.mp3"),
                        withJunkAfterId3v2(dataBytes(QStringLiteral("stream/lame_id3v2_id3v1.mp3")), 300));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    QImage picture;
    QPair<int, int> columns;
    std::set<QRgb> palette{MapStrip::Hatch, MapStrip::Outline};
    ModalDriver driver;
    driver.answerDialog(
        QStringLiteral("repairPlan"),
        [&](QDialog* dialog) {
            auto* strip = dialog->findChild<MapStrip*>(QStringLiteral("repairMap"));
            const QPixmap grabbed = strip->grab();
            QCOMPARE(grabbed.devicePixelRatio(), Ratio);
            picture = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
            columns = strip->markColumns(0);
            for (const mpeg::MapRange& range : strip->ranges())
                palette.insert(MapStrip::colorOf(range.kind).rgb());
        },
        QDialogButtonBox::Cancel);
    QTest::mouseClick(commandButton(details, QStringLiteral("Reparierte Kopie speichern …")), Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QVERIFY(!picture.isNull());

    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            QVERIFY2(palette.contains(picture.pixel(x, y)),
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    const int left = 2 * columns.first;
    const int right = 2 * columns.second - 1;
    const int bottom = picture.height() - 1;
    for (int x = left; x <= right; ++x) {
        for (const int y : {0, 1, bottom - 1, bottom})
            QCOMPARE(picture.pixel(x, y), MapStrip::Outline);
    }
    for (int y = 0; y <= bottom; ++y) {
        for (const int x : {left, left + 1, right - 1, right})
            QCOMPARE(picture.pixel(x, y), MapStrip::Outline);
    }
    // Inside the outline the hatch's lines are two device pixels wide: runs of black in a row.
    for (int y = 2; y <= bottom - 2; ++y) {
        int run = 0;
        for (int x = left + 2; x <= right - 2; ++x) {
            if (picture.pixel(x, y) == MapStrip::Hatch) {
                ++run;
                continue;
            }
            QVERIFY2(run == 0 || run == 2 || x - run == left + 2,
                     qPrintable(QStringLiteral("row %1").arg(y)));
            run = 0;
        }
    }
}

int main(int argc, char* argv[]) {
    return runTests<TestInspectorHiDpi>(argc, argv);
}

#include "tst_inspectorhidpi.moc"
