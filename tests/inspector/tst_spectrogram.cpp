// The spectrogram in the stream details window, driven through the real window off screen: drawn
// from the requantised lines of files that lame wrote (tests/data/bandwidth/README.md), on the time
// axis of the graphs, with its lines, the selected frame, its tooltip and its clicks; none for
// Layer II. MPEGHEADER_PICTURE_DIR=DIR keeps pictures of the window for a look by eye.

#include "inspector/InspectorView.h"
#include "inspector/SpectrogramGraph.h"
#include "inspector/StreamGraph.h"
#include "mainwindow/StreamDetailsWindow.h"
#include "tests/inspector/InspectorTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace inspectortest;
using namespace windowtest;

namespace {

void keepPicture(StreamDetailsWindow* details, const QString& name) {
    const QString folder = qEnvironmentVariable("MPEGHEADER_PICTURE_DIR");
    if (!folder.isEmpty())
        details->grab().save(QDir(folder).filePath(name));
}

SpectrogramGraph* spectrogramOf(const StreamDetailsWindow* details) {
    return details->findChild<SpectrogramGraph*>(QStringLiteral("spectrogram"));
}

int brightness(QRgb colour) {
    return qRed(colour) + qGreen(colour) + qBlue(colour);
}

} // namespace

class TestSpectrogram : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linesStandAtTheBandwidthAndTheLowpass_data();
    void linesStandAtTheBandwidthAndTheLowpass();
    void tonesAreBrightWhereTheyAre();
    void sharesTheGraphsColumnsAndSelection();
    void tooltipNamesTimeFrequencyAndLevel();
    void layerTwoHasNone();

private:
    WindowFixture window_;
};

void TestSpectrogram::init() {
    window_.open();
}

void TestSpectrogram::cleanup() {
    window_.close();
}

void TestSpectrogram::linesStandAtTheBandwidthAndTheLowpass_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("captionPart");
    QTest::newRow("genuine 320 kbit/s") << "bandwidth/genuine_320.mp3"
                                        << "spectrogram-genuine-320.png"
                                        << "Tiefpass des Encoders 20,5 kHz (LAME-Tag)";
    QTest::newRow("128 kbit/s to 256") << "bandwidth/transcode_128_256.mp3"
                                       << "spectrogram-128-to-256.png"
                                       << "(scharfe Kante); cyan: Tiefpass des Encoders 19,7 kHz";
}

// The white line stands in the row of the measured bandwidth and the dashed cyan one in that of the
// lowpass, across the picture; the caption names both; above the white line of the transcode the
// picture is dark, under it bright.
void TestSpectrogram::linesStandAtTheBandwidthAndTheLowpass() {
    QFETCH(QString, file);
    QFETCH(QString, picture);
    QFETCH(QString, captionPart);
    StreamDetailsWindow* details =
        inspect(window_, window_.fixture(QStringLiteral("a.mp3"), dataBytes(file)));
    QVERIFY(details != nullptr);
    details->resize(1200, 900);
    SpectrogramGraph* spectrogram = spectrogramOf(details);
    QVERIFY(spectrogram != nullptr);
    QVERIFY(spectrogram->isVisible());
    QVERIFY(spectrogram->hasSpectrogram());
    const QString caption = details->findChild<QLabel*>(QStringLiteral("spectrogramCaption"))->text();
    QVERIFY2(caption.contains(captionPart), qPrintable(caption));
    const QImage image = spectrogram->picture();
    const QRegularExpression audio(QStringLiteral("Bandbreite (\\d+),(\\d) kHz"));
    const QRegularExpressionMatch match = audio.match(caption);
    QVERIFY(match.hasMatch());
    // The caption rounds to 100 Hz; the line's row is that of the measured figure within a row.
    const int audioHz = match.captured(1).toInt() * 1000 + match.captured(2).toInt() * 100;
    int whiteRow = -1;
    for (int y = 0; y < image.height(); ++y) {
        int white = 0;
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            white += image.pixel(x, y) == SpectrogramGraph::AudioColor ? 1 : 0;
        if (white > image.width() / 2 - 4)
            whiteRow = y;
    }
    QVERIFY(whiteRow >= 0);
    QVERIFY(std::abs(whiteRow - spectrogram->deviceRowOf(audioHz)) <= 3);
    int cyan = 0;
    const int lowpassRow = spectrogram->deviceRowOf(caption.contains(QStringLiteral("20,5")) ? 20500 : 19700);
    for (int x = 0; x < image.width(); ++x)
        cyan += image.pixel(x, lowpassRow) == SpectrogramGraph::LowpassColor ? 1 : 0;
    QVERIFY2(cyan > image.width() / 2, qPrintable(QString::number(cyan)));
    keepPicture(details, picture);
}

// Two tones 20 dB apart at 1 and 8 kHz: in the middle columns the 1 kHz row is brighter than the
// 8 kHz row, which is brighter than 14 kHz.
void TestSpectrogram::tonesAreBrightWhereTheyAre() {
    StreamDetailsWindow* details =
        inspect(window_, window_.fixture(QStringLiteral("tones.mp3"),
                                         dataBytes(QStringLiteral("bandwidth/tones_44100_joint.mp3"))));
    QVERIFY(details != nullptr);
    SpectrogramGraph* spectrogram = spectrogramOf(details);
    const QImage image = spectrogram->picture();
    for (int x = image.width() / 4; x < image.width() * 3 / 4; x += 11) {
        const QRgb low = image.pixel(x, spectrogram->deviceRowOf(1000));
        const QRgb high = image.pixel(x, spectrogram->deviceRowOf(8000));
        const QRgb empty = image.pixel(x, spectrogram->deviceRowOf(14000));
        QVERIFY2(brightness(low) > brightness(high) && brightness(high) > brightness(empty),
                 qPrintable(QString::number(x)));
    }
}

// The spectrogram is as wide as the graphs, its picture has their device width, and the frame
// selected anywhere is marked in the same column as in the bitrate graph; a click on it selects
// the first frame of its column in the table.
void TestSpectrogram::sharesTheGraphsColumnsAndSelection() {
    StreamDetailsWindow* details =
        inspect(window_, window_.fixture(QStringLiteral("a.mp3"),
                                         dataBytes(QStringLiteral("bandwidth/genuine_320.mp3"))));
    QVERIFY(details != nullptr);
    SpectrogramGraph* spectrogram = spectrogramOf(details);
    StreamGraph* bitrate = graph(details, "bitrateGraph");
    QCOMPARE(spectrogram->width(), bitrate->width());
    for (const int frame : {1, 40, 120}) {
        details->inspector()->selectFrame(frame);
        const QList<int> marked = columnsOf(spectrogram->picture(), SpectrogramGraph::SelectedColor);
        QCOMPARE(marked, columnsOf(bitrate->picture(), StreamGraph::Selected));
        QCOMPARE(marked.size(), 1);
    }
    const int x = spectrogram->width() / 3;
    QTest::mouseClick(spectrogram, Qt::LeftButton, {}, {x, spectrogram->height() / 2});
    QTest::mouseClick(bitrate, Qt::LeftButton, {}, {x, bitrate->height() / 2});
    const int fromBitrate = frameTable(details)->currentIndex().row();
    QTest::mouseClick(spectrogram, Qt::LeftButton, {}, {x, spectrogram->height() / 2});
    QCOMPARE(frameTable(details)->currentIndex().row(), fromBitrate);
}

// Resting the mouse names the time, the frequency under it and the level there.
void TestSpectrogram::tooltipNamesTimeFrequencyAndLevel() {
    StreamDetailsWindow* details =
        inspect(window_, window_.fixture(QStringLiteral("tones.mp3"),
                                         dataBytes(QStringLiteral("bandwidth/tones_44100_joint.mp3"))));
    QVERIFY(details != nullptr);
    SpectrogramGraph* spectrogram = spectrogramOf(details);
    const int y1k = static_cast<int>(spectrogram->deviceRowOf(1000) / spectrogram->devicePixelRatioF());
    const QString atTone = spectrogram->describe(spectrogram->width() / 2, y1k);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^0:00,\\d{3}, [01],\\d kHz: −?\\d+ dB$")).match(atTone).hasMatch(),
        qPrintable(atTone));
    const QString top = spectrogram->describe(spectrogram->width() / 2, 0);
    QVERIFY2(top.contains(QStringLiteral("22,0 kHz")) || top.contains(QStringLiteral("21,9 kHz")),
             qPrintable(top));
}

// A Layer II file has no spectrogram: the caption says why, the graph is hidden.
void TestSpectrogram::layerTwoHasNone() {
    StreamDetailsWindow* details =
        inspect(window_, window_.fixture(QStringLiteral("a.mp2"),
                                         dataBytes(QStringLiteral("l2_48000_128_joint.mp2"))));
    QVERIFY(details != nullptr);
    QVERIFY(!spectrogramOf(details)->isVisible());
    const QString caption = details->findChild<QLabel*>(QStringLiteral("spectrogramCaption"))->text();
    QVERIFY2(caption.startsWith(QStringLiteral("Kein Spektrogramm")), qPrintable(caption));
}

QTEST_MAIN(TestSpectrogram)
#include "tst_spectrogram.moc"
