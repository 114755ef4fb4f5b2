/*
 * Works out where the ticks of a time axis stand and paints them. setStream() reduces the stream
 * to a duration and the share of the width that the info frame takes; tickStep() picks a round
 * step from that and the label width, ticks() places the labels, and draw() paints them. Nothing
 * is kept per width, so the same axis can be drawn at different widths.
 */
#include "inspector/TimeAxis.h"

#include "analysis/report/ReportText.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A tick label wants this much room besides its text, in pixels.
constexpr int LabelGap = 12;

// Round steps from a second up: seconds, minutes, hours.
constexpr std::array<double, 15> ClockSteps{1,   2,   5,   10,   15,   30,   60,   120,
                                            300, 600, 900, 1800, 3600, 7200, 18000};

QString labelOf(double seconds, double step) {
    return QString::fromStdString(mpeg::clockText(seconds, step < 1));
}

} // namespace

TimeAxis::TimeAxis(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Zeitachse"));
}

void TimeAxis::setStream(std::int64_t frames, int samplesPerFrame, int samplingRate, bool infoFrame) {
    frames_ = frames;
    // The info frame takes up width but no time: 1001 frames of 1152 samples at 48000 Hz, one of
    // them the info frame, last 1000 * 1152 / 48000 = 24 s.
    const std::int64_t audio = infoFrame && frames > 0 ? frames - 1 : frames;
    seconds_ = samplingRate > 0 ? static_cast<double>(audio) * samplesPerFrame / samplingRate : 0.0;
    infoShare_ = infoFrame && frames > 0 ? 1.0 / static_cast<double>(frames) : 0.0;
    update();
}

QSize TimeAxis::sizeHint() const {
    return {460, fontMetrics().height() + 6};
}

double TimeAxis::tickStep(int width) const {
    if (seconds_ <= 0 || width <= 0)
        return 0;
    // As many ticks as labels of the longest kind fit.
    const int label = fontMetrics().horizontalAdvance(labelOf(seconds_, seconds_ < 10 ? 0.5 : 1)) + LabelGap;
    const double most = std::max(1.0, static_cast<double>(width) / label);
    // The smallest step that fits, before rounding up: 24 s over 460 pixels with 46 per label
    // allow 10 ticks, so 2.4 s, which becomes 5.
    const double rough = seconds_ / most;
    if (rough > 1) {
        const auto step =
            std::find_if(ClockSteps.begin(), ClockSteps.end(), [rough](double s) { return s >= rough; });
        // Past the table, whole hours: 20000 s becomes 21600.
        return step != ClockSteps.end() ? *step : std::ceil(rough / 3600) * 3600;
    }
    // For 0.03 the power is 0.01, and the first factor that reaches it is 5, giving 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    constexpr std::array Factors{1.0, 2.0, 5.0, 10.0};
    const auto factor =
        std::find_if(Factors.begin(), Factors.end(), [&](double f) { return f * power >= rough; });
    return (factor != Factors.end() ? *factor : 10.0) * power;
}

QList<TimeAxis::Tick> TimeAxis::ticks(int width) const {
    QList<Tick> ticks;
    const double step = tickStep(width);
    if (step <= 0)
        return ticks;
    const QFontMetrics metrics = fontMetrics();
    const double start = infoShare_ * width;
    const double perSecond = (width - start) / seconds_;
    constexpr int TextTop = 4;
    for (int tick = 0;; ++tick) {
        // Multiplied rather than summed, so rounding errors do not pile up; the small tolerance
        // below keeps a tick that falls on the very end.
        const double at = tick * step;
        if (at > seconds_ + 1e-9)
            break;
        // A tick at the full duration would land on width, one column outside.
        const int x = std::min(static_cast<int>(std::lround(start + at * perSecond)), width - 1);
        const QString text = labelOf(at, step);
        const int textWidth = metrics.horizontalAdvance(text);
        // Inside the axis, a pixel from its right edge.
        const int left = std::clamp(x - textWidth / 2, 0, std::max(width - textWidth - 1, 0));
        ticks.append({x, text, QRect(left, TextTop, textWidth, metrics.height())});
    }
    return ticks;
}

void TimeAxis::draw(QPainter& painter, int top, int width, const QColor& color) const {
    painter.save();
    painter.setPen(color);
    // ticks() measures with the widget's font, so the painter, which may belong to a picture, must
    // use it too.
    painter.setFont(font());
    for (const Tick& tick : ticks(width)) {
        painter.drawLine(tick.x, top, tick.x, top + 3);
        painter.drawText(tick.box.translated(0, top), Qt::AlignLeft, tick.text);
    }
    painter.restore();
}

void TimeAxis::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    draw(painter, 0, width(), palette().color(QPalette::WindowText));
}
