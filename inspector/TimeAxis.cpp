/*
 * Turns a stream's frame count and sampling figures into a length in seconds and paints a ruler
 * for it. setStream() stores that length and the share of the width that lies before second zero.
 * From the length, the font and the width, tickStep() picks a spacing, and paintEvent() then
 * places ticks and labels. A length of zero makes the step zero, and nothing is painted.
 */
#include "inspector/TimeAxis.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A tick label wants this much room besides its text, in pixels.
constexpr int LabelGap = 12;

// Ten significant digits hide binary residue: 3 * 0.1 reads "0,3 s".
QString secondsText(double seconds) {
    // Whole seconds where the step is whole; else as many decimals as the step has.
    QString text = QString::number(seconds, 'g', 10);
    return text.replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" s");
}

} // namespace

TimeAxis::TimeAxis(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TimeAxis::setStream(std::int64_t frames, int samplesPerFrame, int samplingRate, bool infoFrame) {
    frames_ = frames;
    const std::int64_t audio = infoFrame && frames > 0 ? frames - 1 : frames;
    seconds_ = samplingRate > 0 ? static_cast<double>(audio) * samplesPerFrame / samplingRate : 0.0;
    infoShare_ = infoFrame && frames > 0 ? 1.0 / static_cast<double>(frames) : 0.0;
    update();
}

QSize TimeAxis::sizeHint() const {
    return {460, fontMetrics().height() + 6};
}

// With 200 s, 460 pixels and 60 per label, about 7.7 labels fit; rough is 26.1, power 10, and the
// first factor to reach it is 5: a step of 50 s.
double TimeAxis::tickStep(int width) const {
    if (seconds_ <= 0 || width <= 0)
        return 0;
    const int label = fontMetrics().horizontalAdvance(secondsText(seconds_ * 10)) + LabelGap;
    const double most = std::max(1.0, static_cast<double>(width) / label);
    const double rough = seconds_ / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    constexpr std::array Factors{1.0, 2.0, 5.0, 10.0};
    const auto factor =
        std::find_if(Factors.begin(), Factors.end(), [&](double f) { return f * power >= rough; });
    return (factor != Factors.end() ? *factor : 10.0) * power;
}

void TimeAxis::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const double step = tickStep(width());
    if (step <= 0)
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    const double start = infoShare_ * width();
    const double perSecond = (width() - start) / seconds_;
    const int textTop = 4;
    for (int tick = 0;; ++tick) {
        // Multiplied, not summed, so that rounding errors don't pile up.
        const double at = tick * step;
        if (at > seconds_ + 1e-9)
            break;
        const int x = static_cast<int>(std::lround(start + at * perSecond));
        painter.drawLine(x, 0, x, 3);
        const QString text = secondsText(at);
        const int textWidth = fontMetrics().horizontalAdvance(text);
        // The inner max keeps the upper bound from going below 0, which std::clamp must not be
        // given.
        const int left = std::clamp(x - textWidth / 2, 0, std::max(width() - textWidth, 0));
        painter.drawText(QRect(left, textTop, textWidth, fontMetrics().height()), Qt::AlignLeft, text);
    }
}
