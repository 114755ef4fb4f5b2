// The window on a screen of twice the pixel density (CTest runs this with QT_SCALE_FACTOR=2):
// every column of the graph is a sharp band of whole device pixels in exactly BackColor or
// ForeColor, and the labels, fields and buttons still hold their texts.
#include "tests/mainwindow/WindowTestSupport.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <set>

using namespace windowtest;

namespace {

constexpr qreal Ratio = 2;

// Neighbouring columns as different as can be: a smoothed picture would mix their colours.
QList<int> alternatingRuns() {
    QList<int> runs;
    for (int i = 0; i < 460; ++i)
        runs << (i % 2 == 0 ? 417 : 2 + i % 50);
    return runs;
}

// 0x00BBGGRR to Qt's colour.
QRgb rgbOf(uint color) {
    return qRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// The first device pixel of `shown` that is not the picture's pixel it stands for, described;
// empty when every one is.
QString firstStrayDevicePixel(const QImage& shown, const QImage& picture) {
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb expected = picture.pixel(static_cast<int>(x / Ratio), static_cast<int>(y / Ratio));
            if (shown.pixel(x, y) != expected)
                return QStringLiteral("device pixel (%1, %2) is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(shown.pixel(x, y)).name(), QColor(expected).name());
        }
    }
    return {};
}

// The room a line edit gives its text, in logical pixels.
int textRoom(QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    constexpr int InnerMargin = 2; // QLineEdit keeps two pixels on either side of its text
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
           margins.left() - margins.right() - 2 * InnerMargin;
}

} // namespace

class TestHiDpi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void graphColumnsAreSharp_data();
    void graphColumnsAreSharp();
    void formKeepsItsLogicalSize();
    void textsAreNotCutOff();

private:
    WindowFixture window_;
};

void TestHiDpi::init() {
    window_.open();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(window_.form().devicePixelRatioF() == Ratio, "run with QT_SCALE_FACTOR=2");
}

void TestHiDpi::cleanup() {
    window_.close();
}

void TestHiDpi::graphColumnsAreSharp_data() {
    QTest::addColumn<uint>("back");
    QTest::addColumn<uint>("fore");

    QTest::newRow("as stored: black and red") << 0u << 255u;
    QTest::newRow("two colours no channel of which is 0 or 255") << 0x00123456u << 0x00A0B0C0u;
}

void TestHiDpi::graphColumnsAreSharp() {
    QFETCH(uint, back);
    QFETCH(uint, fore);

    window_.form().Bars1->setBackColor(back);
    window_.form().Bars1->setForeColor(fore);
    // A wider window first, so that the picture is fitted anew in BackColor.
    window_.form().resize(500, 330);
    QTRY_COMPARE(window_.form().Bars1->image().width(), 488);
    window_.form().resize(472, 330);
    QTRY_COMPARE(window_.form().Bars1->image().width(), 460);
    QCOMPARE(runHeaderCommand(window_.form(),
                              window_.fixture(QStringLiteral("audio.mp3"), scanFile(alternatingRuns()))),
             QString());
    QCOMPARE(runScanCommand(window_.form()), QString());

    // The picture holds one pixel per column; on screen each is 2 x 2 device pixels.
    const QImage picture = window_.form().Bars1->image();
    QCOMPARE(picture.size(), QSize(460, 80));
    const QPixmap grabbed = window_.form().Bars1->grab();
    QCOMPARE(grabbed.devicePixelRatio(), Ratio);
    const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(920, 160));
    QCOMPARE(firstStrayDevicePixel(shown, picture), QString());

    std::set<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            colours.insert(shown.pixel(x, y));
    QCOMPARE(colours, (std::set<QRgb>{rgbOf(back), rgbOf(fore)}));
    if (back == 0)
        QCOMPARE(barHeights(picture).mid(0, 4), (QList<int>{79, 3, 79, 5}));
}

void TestHiDpi::formKeepsItsLogicalSize() {
    QCOMPARE(window_.form().size(), QSize(472, 330));
    QCOMPARE(window_.form().Bars1->geometry(), QRect(8, 240, 460, 80));
    QCOMPARE(QFontInfo(window_.form().Label1->font()).pixelSize(), 11);
    QCOMPARE(window_.form().grab().size(), QSize(944, 660));
}

void TestHiDpi::textsAreNotCutOff() {
    // The longest texts the read-outs take: "Sync nicht $FFF" for a tag at the start; then
    // "Dual-Channel", "CCITT j.17" and a scale.
    const QList<QByteArray> headers{QByteArray("ID3\x03\x00\x00\x00\x00\x10\x00", 10),
                                    hexBytes("FF FC A1 8B") + QByteArray(900, 'U')};
    for (const QByteArray& header : headers) {
        QCOMPARE(runHeaderCommand(window_.form(), window_.fixture(QStringLiteral("audio.mp3"), header)),
                 QString());
        // Every read-out fits its field.
        for (QLineEdit* edit : window_.form().findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= textRoom(edit),
                     qPrintable(edit->objectName() + QStringLiteral(": ") + edit->text()));
        }
    }
    QCOMPARE(window_.form().Edit9->text(), QStringLiteral("Dual-Channel"));
    QCOMPARE(runScanCommand(window_.form()), QString());

    for (QLabel* label : window_.form().findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->objectName()));
        QVERIFY2(label->x() + label->width() <= window_.form().width(), qPrintable(label->objectName()));
    }
    // The labels beside the fields end before them.
    const QList<QPair<QLabel*, QLineEdit*>> rows{
        {window_.form().Label1, window_.form().Edit1},   {window_.form().Label2, window_.form().Edit2},
        {window_.form().Label3, window_.form().Edit3},   {window_.form().Label4, window_.form().Edit4},
        {window_.form().Label5, window_.form().Edit5},   {window_.form().Label6, window_.form().Edit6},
        {window_.form().Label7, window_.form().Edit7},   {window_.form().Label15, window_.form().Edit8},
        {window_.form().Label8, window_.form().Edit9},   {window_.form().Label9, window_.form().Edit10},
        {window_.form().Label10, window_.form().Edit11}, {window_.form().Label11, window_.form().Edit12},
        {window_.form().Label12, window_.form().Edit13}};
    for (const auto& [label, edit] : rows)
        QVERIFY2(label->x() + label->width() <= edit->x(), qPrintable(label->objectName()));
    for (QPushButton* button : {window_.form().Button1, window_.form().Button2})
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 8,
                 qPrintable(button->text()));
    keepPicture(window_.form(), QStringLiteral("window-at-scale-2.png"));
}

int main(int argc, char* argv[]) {
    return runTests<TestHiDpi>(argc, argv);
}

#include "tst_hidpi.moc"
