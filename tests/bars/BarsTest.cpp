// The bar graph control TBars, driven as a real widget on an off-screen window.
//
// What the user sees is read back from the window's backing store (QScreen::grabWindow under the
// offscreen platform), which does not repaint anything: it shows exactly what the last paint left
// on screen. QWidget::grab() paints the control once more into a pixmap; it is checked as well
// where the two could differ.

#include "bars/Bars.h"

#include <QColor>
#include <QImage>
#include <QMetaProperty>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <climits>
#include <memory>
#include <vector>

namespace {

const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// Room for every size the tests give the control, so that growing never hits the window's edge.
constexpr QSize HostSize(640, 240);
constexpr QPoint BarsPos(8, 10);

// A control on a window of its own, as the main window holds Bars1.
class Stage {
public:
    explicit Stage(QSize barsSize)
        : host_(std::make_unique<QWidget>()) {
        host_->resize(HostSize);
        bars_ = new TBars(host_.get());
        bars_->setGeometry(QRect(BarsPos, barsSize));
    }

    TBars& bars() { return *bars_; }

    [[nodiscard]] bool show() {
        host_->show();
        return QTest::qWaitForWindowExposed(host_.get());
    }
    void hide() { host_->hide(); }

    // The control's area as it stands on screen, without painting anything.
    QImage onScreen() const {
        const QPixmap shot = host_->screen()->grabWindow(host_->winId(), bars_->x(), bars_->y(),
                                                         bars_->width(), bars_->height());
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The control painted once more, into a pixmap.
    QImage rendered() const { return bars_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

private:
    std::unique_ptr<QWidget> host_;
    TBars* bars_;
};

// The first pixel in `area` of `image` that is not `color`, described; empty when there is none.
QString firstStrayPixel(const QImage& image, const QRect& area, QColor color) {
    if (area.isEmpty())
        return {};
    if (!image.rect().contains(area))
        return QStringLiteral("area %1,%2 %3x%4 lies outside the %5x%6 picture")
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height())
            .arg(image.width())
            .arg(image.height());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != color)
                return QStringLiteral("(%1, %2) is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(image.pixelColor(x, y).name(), color.name());
    return {};
}

QString firstStrayPixel(const QImage& image, QColor color) {
    return firstStrayPixel(image, image.rect(), color);
}

// The height of the bar in column x: the column must be `back` down to some row and `fore` from
// there to the bottom. -1 when the column has any other shape.
int barHeight(const QImage& image, int x, QColor fore, QColor back) {
    int y = 0;
    while (y < image.height() && image.pixelColor(x, y) == back)
        ++y;
    const int top = y;
    while (y < image.height() && image.pixelColor(x, y) == fore)
        ++y;
    return y == image.height() ? image.height() - top : -1;
}

// Draws a bar of `value` at `index`, as the redundancy command does for each group.
void drawBar(TBars& bars, int index, int value) {
    bars.setBarIndex(index);
    bars.setBarValue(value);
}

} // namespace

class BarsTest : public QObject {
    Q_OBJECT

private slots:
    void construction();

    void newControlShowsBackColor_data();
    void newControlShowsBackColor();

    void indexPastRightEdge_data();
    void indexPastRightEdge();

    void barHeightAndReadBack_data();
    void barHeightAndReadBack();

    void laterValueOverdraws_data();
    void laterValueOverdraws();

    void valueBeforeFirstPaintIsNotSeen();

    void negativeIndexDrawsNothing_data();
    void negativeIndexDrawsNothing();

    void columnsStay();

    void growingKeepsPicture_data();
    void growingKeepsPicture();

    void shrinkingCutsPicture_data();
    void shrinkingCutsPicture();

    void drawBetweenResizeAndPaint_data();
    void drawBetweenResizeAndPaint();

    void onPaintOncePerPaint();

    void formSetsPropertiesByName();
};

void BarsTest::construction() {
    TBars bars;
    QCOMPARE(bars.size(), QSize(200, 50));
    QCOMPARE(bars.ForeColor(), 255u);
    QCOMPARE(bars.BackColor(), 0u);
    QCOMPARE(bars.BarIndex(), 0);
    QCOMPARE(bars.BarValue(), 0);
    QCOMPARE(bars.VersionDate(), QStringLiteral("06.04.99 23:00"));
    // A layout that asks gets the size the control starts with.
    QCOMPARE(bars.sizeHint(), QSize(200, 50));
    // Nothing is drawn until the first paint gives the picture its size.
    QVERIFY(bars.image().isNull());
}

void BarsTest::newControlShowsBackColor_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("setBack");
    QTest::addColumn<uint>("back");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("default, black") << QSize(200, 50) << false << 0u << Black;
    QTest::newRow("window's size, black") << QSize(457, 81) << false << 0u << Black;
    // 0x00BBGGRR: the low byte is red, the third byte blue.
    QTest::newRow("blue") << QSize(200, 50) << true << 0x00FF0000u << Blue;
    QTest::newRow("red") << QSize(200, 50) << true << 0x000000FFu << Red;
    QTest::newRow("green") << QSize(200, 50) << true << 0x0000FF00u << QColor(0, 255, 0);
    QTest::newRow("mixed bytes") << QSize(31, 7) << true << 0x00123456u << QColor(0x56, 0x34, 0x12);
}

void BarsTest::newControlShowsBackColor() {
    QFETCH(QSize, size);
    QFETCH(bool, setBack);
    QFETCH(uint, back);
    QFETCH(QColor, expected);

    Stage stage(size);
    if (setBack)
        stage.bars().setBackColor(back);
    QVERIFY(stage.show());

    const QImage screen = stage.onScreen();
    QCOMPARE(screen.size(), size);
    QCOMPARE(firstStrayPixel(screen, expected), QString());
    QCOMPARE(firstStrayPixel(stage.rendered(), expected), QString());
    QCOMPARE(stage.bars().image().size(), size);
}

void BarsTest::indexPastRightEdge_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("column");

    // The control is 457 wide: columns 0 to 456.
    QTest::newRow("600") << 600 << 456;
    QTest::newRow("one past") << 457 << 456;
    QTest::newRow("INT_MAX") << INT_MAX << 456;
    QTest::newRow("last column") << 456 << 456;
    QTest::newRow("inside") << 100 << 100;
}

void BarsTest::indexPastRightEdge() {
    QFETCH(int, index);
    QFETCH(int, column);

    Stage stage({457, 81});
    TBars& bars = stage.bars();
    QVERIFY(stage.show());

    bars.setBarIndex(index);
    QCOMPARE(bars.BarIndex(), index); // stored as given until a bar is drawn
    bars.setBarValue(30);
    bars.Paint();
    QCOMPARE(bars.BarIndex(), column);
    QImage screen = stage.onScreen();
    QCOMPARE(barHeight(screen, column, Red, Black), 30);
    QCOMPARE(firstStrayPixel(screen, QRect(0, 0, column, 81), Black), QString());

    // Further writes draw the same column again, even when the control has room again.
    bars.resize(500, 81);
    bars.setBarValue(50);
    bars.Paint();
    QCOMPARE(bars.BarIndex(), column);
    screen = stage.onScreen();
    QCOMPARE(barHeight(screen, column, Red, Black), 50);
    QCOMPARE(firstStrayPixel(screen, QRect(0, 0, column, 81), Black), QString());
    QCOMPARE(firstStrayPixel(screen, QRect(column + 1, 0, 500 - column - 1, 81), Black), QString());
}

void BarsTest::barHeightAndReadBack_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("height");

    // The control is 81 high: a bar is at most 80, so the top row always stays clear.
    QTest::newRow("81") << 81 << 80;
    QTest::newRow("82") << 82 << 80;
    QTest::newRow("1000") << 1000 << 80;
    QTest::newRow("INT_MAX") << INT_MAX << 80;
    QTest::newRow("80") << 80 << 80;
    QTest::newRow("79") << 79 << 79;
    QTest::newRow("40") << 40 << 40;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-5") << -5 << 0;
    QTest::newRow("-7") << -7 << 0;
    QTest::newRow("INT_MIN") << INT_MIN << 0;
}

void BarsTest::barHeightAndReadBack() {
    QFETCH(int, value);
    QFETCH(int, height);

    Stage stage({457, 81});
    TBars& bars = stage.bars();
    QVERIFY(stage.show());

    drawBar(bars, 200, value);
    QCOMPARE(bars.BarValue(), value); // what was written, not what was drawn
    QCOMPARE(bars.property("BarValue").toInt(), value);
    bars.Paint();

    for (const QImage& picture : {stage.onScreen(), stage.rendered()}) {
        QCOMPARE(barHeight(picture, 200, Red, Black), height);
        QCOMPARE(firstStrayPixel(picture, QRect(0, 0, 200, 81), Black), QString());
        QCOMPARE(firstStrayPixel(picture, QRect(201, 0, 256, 81), Black), QString());
    }
    QCOMPARE(bars.BarValue(), value);
}

void BarsTest::laterValueOverdraws_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("height");

    QTest::newRow("full, then lower") << 1000 << 10 << 10;
    QTest::newRow("full, then 0") << 1000 << 0 << 0;
    QTest::newRow("half, then negative") << 40 << -5 << 0;
    QTest::newRow("lower, then higher") << 10 << 70 << 70;
    QTest::newRow("same again") << 33 << 33 << 33;
}

void BarsTest::laterValueOverdraws() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, height);

    Stage stage({457, 81});
    TBars& bars = stage.bars();
    bars.setBackColor(0x00FF0000u); // blue, so that a cleared column is told from an untouched image
    bars.setForeColor(0x00FFFFFFu);
    QVERIFY(stage.show());
    const QColor white(255, 255, 255);

    drawBar(bars, 7, first);
    bars.Paint();
    bars.setBarValue(second);
    bars.Paint();

    const QImage screen = stage.onScreen();
    QCOMPARE(barHeight(screen, 7, white, Blue), height);
    QCOMPARE(firstStrayPixel(screen, QRect(0, 0, 7, 81), Blue), QString());
    QCOMPARE(firstStrayPixel(screen, QRect(8, 0, 449, 81), Blue), QString());
}

void BarsTest::valueBeforeFirstPaintIsNotSeen() {
    Stage stage({457, 81});
    TBars& bars = stage.bars();
    drawBar(bars, 5, 40);
    drawBar(bars, 6, 1000);
    QCOMPARE(bars.BarValue(), 1000);

    QVERIFY(stage.show());
    QCOMPARE(firstStrayPixel(stage.onScreen(), Black), QString());
    QCOMPARE(firstStrayPixel(stage.rendered(), Black), QString());

    // Once painted, the same writes do show.
    drawBar(bars, 5, 40);
    bars.Paint();
    QCOMPARE(barHeight(stage.onScreen(), 5, Red, Black), 40);
    QCOMPARE(barHeight(stage.onScreen(), 6, Red, Black), 0);
}

void BarsTest::negativeIndexDrawsNothing_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");

    QTest::newRow("-1") << -1 << 40;
    QTest::newRow("-100, full") << -100 << 1000;
    QTest::newRow("INT_MIN") << INT_MIN << 40;
    QTest::newRow("INT_MIN, INT_MIN") << INT_MIN << INT_MIN;
}

void BarsTest::negativeIndexDrawsNothing() {
    QFETCH(int, index);
    QFETCH(int, value);

    Stage stage({457, 81});
    TBars& bars = stage.bars();
    QVERIFY(stage.show());
    drawBar(bars, 0, 20); // the column nearest to the negative ones must stay as it is
    bars.Paint();
    const QImage before = stage.onScreen();

    drawBar(bars, index, value);
    bars.Paint();
    QCOMPARE(bars.BarIndex(), index);
    QCOMPARE(bars.BarValue(), value);
    QCOMPARE(stage.onScreen(), before);
    QCOMPARE(barHeight(before, 0, Red, Black), 20);
}

void BarsTest::columnsStay() {
    constexpr int Width = 457;
    constexpr int Height = 81;
    Stage stage({Width, Height});
    TBars& bars = stage.bars();
    QVERIFY(stage.show());

    // Every column its own height, painted after each bar as a scan does.
    auto heightOf = [](int x) {
        return (x * 7) % Height;
    };
    for (int x = 0; x < Width; ++x) {
        drawBar(bars, x, heightOf(x));
        bars.Paint();
    }
    for (int x = 0; x < Width; ++x)
        QCOMPARE(barHeight(stage.onScreen(), x, Red, Black), heightOf(x));

    // Drawing one column again leaves every other as it was, and the whole survives being hidden.
    const QImage before = stage.onScreen();
    drawBar(bars, 300, 77);
    bars.Paint();
    stage.hide();
    QVERIFY(stage.show());
    const QImage after = stage.onScreen();
    QCOMPARE(barHeight(after, 300, Red, Black), 77);
    QCOMPARE(after.copy(0, 0, 300, Height), before.copy(0, 0, 300, Height));
    QCOMPARE(after.copy(301, 0, Width - 301, Height), before.copy(301, 0, Width - 301, Height));
}

void BarsTest::growingKeepsPicture_data() {
    QTest::addColumn<QSize>("grown");
    QTest::addColumn<bool>("newBack");

    QTest::newRow("taller") << QSize(100, 70) << false;
    QTest::newRow("wider") << QSize(160, 40) << false;
    QTest::newRow("both") << QSize(160, 70) << false;
    // New area takes the colour BackColor has when the picture grows.
    QTest::newRow("both, BackColor changed") << QSize(160, 70) << true;
}

void BarsTest::growingKeepsPicture() {
    QFETCH(QSize, grown);
    QFETCH(bool, newBack);

    Stage stage({100, 40});
    TBars& bars = stage.bars();
    QVERIFY(stage.show());
    for (int x = 0; x < 100; ++x)
        drawBar(bars, x, x % 40);
    bars.Paint();
    const QImage before = stage.onScreen();

    if (newBack)
        bars.setBackColor(0x00FF0000u);
    const QColor fill = newBack ? Blue : Black;
    bars.resize(grown);
    bars.Paint();

    const QImage after = stage.onScreen();
    QCOMPARE(after.size(), grown);
    // The old picture stays at the top-left: bars at their old rows, a band of BackColor beneath.
    QCOMPARE(after.copy(0, 0, 100, 40), before);
    QCOMPARE(firstStrayPixel(after, QRect(0, 40, grown.width(), grown.height() - 40), fill), QString());
    QCOMPARE(firstStrayPixel(after, QRect(100, 0, grown.width() - 100, grown.height()), fill), QString());
    QCOMPARE(barHeight(before, 39, Red, Black), 39);
    QCOMPARE(stage.rendered(), after);
}

void BarsTest::shrinkingCutsPicture_data() {
    QTest::addColumn<QSize>("shrunk");

    QTest::newRow("lower") << QSize(100, 25);
    QTest::newRow("narrower") << QSize(60, 40);
    QTest::newRow("both") << QSize(60, 25);
}

void BarsTest::shrinkingCutsPicture() {
    QFETCH(QSize, shrunk);

    Stage stage({100, 40});
    TBars& bars = stage.bars();
    QVERIFY(stage.show());
    for (int x = 0; x < 100; ++x)
        drawBar(bars, x, 35); // rows 5 to 39
    bars.Paint();
    const QImage before = stage.onScreen();

    bars.resize(shrunk);
    bars.Paint();
    const QImage cut = stage.onScreen();
    QCOMPARE(cut, before.copy(QRect(QPoint(0, 0), shrunk)));

    // What was cut off is gone: growing again brings back BackColor, not the old bars.
    bars.resize(100, 40);
    bars.Paint();
    const QImage regrown = stage.onScreen();
    QCOMPARE(regrown.copy(QRect(QPoint(0, 0), shrunk)), cut);
    QCOMPARE(firstStrayPixel(regrown, QRect(0, shrunk.height(), 100, 40 - shrunk.height()), Black),
             QString());
    QCOMPARE(firstStrayPixel(regrown, QRect(shrunk.width(), 0, 100 - shrunk.width(), 40), Black), QString());
}

void BarsTest::drawBetweenResizeAndPaint_data() {
    QTest::addColumn<QSize>("resized");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("height");

    // The index is pulled back to the control's new width, though the picture is still wider.
    QTest::newRow("narrower") << QSize(300, 81) << 400 << 30 << 299 << 30;
    // Measured from the new bottom edge the bar lies wholly below the old picture, and the rows
    // above it are cleared: nothing of it is seen.
    QTest::newRow("taller") << QSize(457, 100) << 10 << 15 << 10 << 0;
}

void BarsTest::drawBetweenResizeAndPaint() {
    QFETCH(QSize, resized);
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(int, column);
    QFETCH(int, height);

    Stage stage({457, 81});
    TBars& bars = stage.bars();
    QVERIFY(stage.show());
    for (int x = 0; x < 457; ++x)
        drawBar(bars, x, 50);
    bars.Paint();

    bars.resize(resized);
    drawBar(bars, index, value);
    QCOMPARE(bars.BarIndex(), column);
    bars.Paint();
    QCOMPARE(barHeight(stage.onScreen(), column, Red, Black), height);
}

void BarsTest::onPaintOncePerPaint() {
    Stage stage({457, 81});
    TBars& bars = stage.bars();
    QSignalSpy spy(&bars, &TBars::OnPaint);
    QVERIFY(spy.isValid());

    QVERIFY(stage.show());
    QVERIFY(spy.count() >= 1); // the first exposure paints
    QCOMPARE(qvariant_cast<TBars*>(spy.last().at(0)), &bars);

    // A handler already sees the new picture on screen.
    std::vector<QRgb> seenBySignal;
    connect(&bars, &TBars::OnPaint, this,
            [&](TBars*) { seenBySignal.push_back(stage.onScreen().pixel(9, 80)); });

    drawBar(bars, 9, 10);
    QCOMPARE(stage.onScreen().pixelColor(9, 80), Black); // drawn, not yet shown
    const auto before = spy.count();
    bars.Paint();
    // No turn of the event loop in between: the paint happened inside Paint().
    QCOMPARE(spy.count(), before + 1);
    QCOMPARE(qvariant_cast<TBars*>(spy.last().at(0)), &bars);
    QCOMPARE(barHeight(stage.onScreen(), 9, Red, Black), 10);
    QCOMPARE(seenBySignal, std::vector<QRgb>{qRgb(255, 0, 0)});

    bars.Paint();
    bars.Paint();
    QCOMPARE(spy.count(), before + 3);
    QCOMPARE(seenBySignal.size(), 3u);
    for (const QList<QVariant>& arguments : spy)
        QCOMPARE(qvariant_cast<TBars*>(arguments.at(0)), &bars);
}

// A form built by Qt Designer holds the control as a promoted widget, "TBars" from header
// "Bars.h", and stores every property beside its geometry, for instance
//     <property name="BackColor"><UInt>0</UInt></property>
// Code compiled from the form by uic calls the setters; a form loaded at run time, and Designer
// itself, set the properties by name, in the order the form lists them. Both must work.
void BarsTest::formSetsPropertiesByName() {
    QWidget form;
    form.resize(HostSize);
    auto* bars = new TBars(&form);
    bars->setObjectName("Bars1");
    bars->setGeometry(QRect(8, 10, 457, 81));
    QVERIFY(bars->setProperty("BarIndex", 3));
    QVERIFY(bars->setProperty("BarValue", 20)); // before the first paint: not seen
    QVERIFY(bars->setProperty("BackColor", 0x00FF0000u));
    QVERIFY(bars->setProperty("ForeColor", 0x0000FF00u));
    QVERIFY(bars->setProperty("VersionDate", QStringLiteral("01.02.03 04:05")));

    QCOMPARE(bars->BarIndex(), 3);
    QCOMPARE(bars->BarValue(), 20);
    QCOMPARE(bars->BackColor(), 0x00FF0000u);
    QCOMPARE(bars->ForeColor(), 0x0000FF00u);
    QCOMPARE(bars->VersionDate(), QStringLiteral("01.02.03 04:05"));
    QCOMPARE(bars->property("BackColor").toUInt(), 0x00FF0000u);
    QCOMPARE(bars->property("VersionDate").toString(), QStringLiteral("01.02.03 04:05"));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto screen = [&] {
        return form.screen()
            ->grabWindow(form.winId(), 8, 10, 457, 81)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QCOMPARE(firstStrayPixel(screen(), Blue), QString());

    // The same properties draw bars once the control is on screen.
    QVERIFY(bars->setProperty("BarIndex", 600));
    QVERIFY(bars->setProperty("BarValue", 1000));
    bars->Paint();
    QCOMPARE(bars->property("BarIndex").toInt(), 456);
    QCOMPARE(bars->property("BarValue").toInt(), 1000);
    QCOMPARE(barHeight(screen(), 456, QColor(0, 255, 0), Blue), 80);

    // Designer lists and stores only writable, designable properties.
    for (const char* name : {"BarIndex", "BarValue", "BackColor", "ForeColor", "VersionDate"}) {
        const QMetaProperty property =
            bars->metaObject()->property(bars->metaObject()->indexOfProperty(name));
        QVERIFY2(property.isValid() && property.isWritable() && property.isDesignable(), name);
    }
}

QTEST_MAIN(BarsTest)
#include "BarsTest.moc"
