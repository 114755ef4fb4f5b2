// The window on a screen of twice the pixel density (CTest runs this with QT_SCALE_FACTOR=2):
// every column of the graph is a sharp band of whole device pixels in exactly BackColor or
// ForeColor, and the labels, fields and buttons still hold their texts.
#include "WindowTestSupport.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <memory>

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
    QString fixture(const QString& name, const QByteArray& data);

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TForm1> form_;
};

void TestHiDpi::init() {
    QCoreApplication::setApplicationName(ApplicationTitle(QStringLiteral("mpegheader")));
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QVERIFY2(form_->devicePixelRatioF() == Ratio, "run with QT_SCALE_FACTOR=2");
}

void TestHiDpi::cleanup() {
    form_.reset();
    folder_.reset();
}

QString TestHiDpi::fixture(const QString& name, const QByteArray& data) {
    const QString path = folder_->filePath(name);
    if (!writeFile(path, data))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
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

    form_->Bars1->setBackColor(back);
    form_->Bars1->setForeColor(fore);
    // A wider window first, so that the picture is fitted anew in BackColor.
    form_->resize(500, 330);
    QTRY_COMPARE(form_->Bars1->image().width(), 488);
    form_->resize(472, 330);
    QTRY_COMPARE(form_->Bars1->image().width(), 460);
    QCOMPARE(runHeaderCommand(*form_, fixture(QStringLiteral("audio.mp3"), scanFile(alternatingRuns()))),
             QString());
    QCOMPARE(runScanCommand(*form_), QString());

    // The picture holds one pixel per column; on screen each is 2 x 2 device pixels.
    const QImage picture = form_->Bars1->image();
    QCOMPARE(picture.size(), QSize(460, 80));
    const QPixmap grabbed = form_->Bars1->grab();
    QCOMPARE(grabbed.devicePixelRatio(), Ratio);
    const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(920, 160));
    QCOMPARE(firstStrayDevicePixel(shown, picture), QString());

    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            colours.insert(shown.pixel(x, y));
    QCOMPARE(colours, (QSet<QRgb>{rgbOf(back), rgbOf(fore)}));
    if (back == 0)
        QCOMPARE(barHeights(picture).mid(0, 4), (QList<int>{79, 3, 79, 5}));
}

void TestHiDpi::formKeepsItsLogicalSize() {
    QCOMPARE(form_->size(), QSize(472, 330));
    QCOMPARE(form_->Bars1->geometry(), QRect(8, 240, 460, 80));
    QCOMPARE(QFontInfo(form_->Label1->font()).pixelSize(), 11);
    QCOMPARE(form_->grab().size(), QSize(944, 660));
}

void TestHiDpi::textsAreNotCutOff() {
    // The longest texts the read-outs take: "Sync nicht $FFF" for a tag at the start; then
    // "Dual-Channel", "CCITT j.17" and a scale.
    const QList<QByteArray> headers{QByteArray("ID3\x03\x00\x00\x00\x00\x10\x00", 10),
                                    hexBytes("FF FC A1 8B") + QByteArray(900, 'U')};
    for (const QByteArray& header : headers) {
        QCOMPARE(runHeaderCommand(*form_, fixture(QStringLiteral("audio.mp3"), header)), QString());
        // Every read-out fits its field.
        for (QLineEdit* edit : form_->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= textRoom(edit),
                     qPrintable(edit->objectName() + QStringLiteral(": ") + edit->text()));
        }
    }
    QCOMPARE(form_->Edit9->text(), QStringLiteral("Dual-Channel"));
    QCOMPARE(runScanCommand(*form_), QString());

    for (QLabel* label : form_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->objectName()));
        QVERIFY2(label->x() + label->width() <= form_->width(), qPrintable(label->objectName()));
    }
    // The labels beside the fields end before them.
    const QList<QPair<QLabel*, QLineEdit*>> rows{
        {form_->Label1, form_->Edit1},  {form_->Label2, form_->Edit2},   {form_->Label3, form_->Edit3},
        {form_->Label4, form_->Edit4},  {form_->Label5, form_->Edit5},   {form_->Label6, form_->Edit6},
        {form_->Label7, form_->Edit7},  {form_->Label15, form_->Edit8},  {form_->Label8, form_->Edit9},
        {form_->Label9, form_->Edit10}, {form_->Label10, form_->Edit11}, {form_->Label11, form_->Edit12},
        {form_->Label12, form_->Edit13}};
    for (const auto& [label, edit] : rows)
        QVERIFY2(label->x() + label->width() <= edit->x(), qPrintable(label->objectName()));
    for (QPushButton* button : {form_->Button1, form_->Button2})
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 8,
                 qPrintable(button->text()));
    keepPicture(*form_, QStringLiteral("window-at-scale-2.png"));
}

int main(int argc, char* argv[]) {
    return runTests<TestHiDpi>(argc, argv);
}

#include "tst_hidpi.moc"
