/*
 * Paints a colour strip with level labels under it, both worked out from the spectrogram's own
 * limits and colour function, so nothing is stored and each repaint follows the current width,
 * font and palette.
 */
#include "inspector/SpectrogramScale.h"

#include "analysis/view/Spectrogram.h"

#include <QPainter>

namespace {

constexpr int StripHeight = 8;

} // namespace

SpectrogramScale::SpectrogramScale(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SpectrogramScale::sizeHint() const {
    return {460, StripHeight + fontMetrics().height() + 2};
}

void SpectrogramScale::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const double floor = mpeg::Spectrogram::FloorDb;
    const double top = mpeg::Spectrogram::TopDb;
    // The strip takes the middle of the width, leaving room for its end labels.
    const int margin = fontMetrics().horizontalAdvance(QStringLiteral("-120 dB")) / 2 + 2;
    const int left = margin;
    const int right = std::max(left + 1, width() - margin);
    for (int x = left; x < right; ++x) {
        // The divisor is one less than the number of columns so that both ends are reached: of 101
        // columns the first shows floor, the 51st the middle and the last top. A single column
        // divides by 1 and shows floor.
        const double level = floor + (top - floor) * (x - left) / std::max(1, right - left - 1);
        painter.setPen(QColor::fromRgb(mpeg::Spectrogram::colourOf(static_cast<float>(level))));
        painter.drawLine(x, 0, x, StripHeight - 1);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    for (int step = 0; floor + 20.0 * step <= top + 1e-9; ++step) {
        const double level = floor + 20.0 * step;
        // Same mapping as the strip's, so a label is centred under the colour it names.
        const int x = left + static_cast<int>((level - floor) / (top - floor) * (right - left - 1));
        const QString text =
            QStringLiteral("%1 dB").arg(static_cast<int>(level)).replace(QLatin1Char('-'), QChar(0x2212));
        const int textWidth = fontMetrics().horizontalAdvance(text);
        painter.drawText(x - textWidth / 2, StripHeight + fontMetrics().ascent() + 1, text);
    }
}
