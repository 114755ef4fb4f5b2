#include "bars/Bars.h"

#include <QPainter>
#include <algorithm>

namespace {

// 0x00BBGGRR, the byte order of the colour values, to Qt's 0xAARRGGBB.
QRgb toRgb(uint color) {
    const auto channel = [color](int shift) {
        return static_cast<int>((color >> shift) & 0xFFu);
    };
    return qRgb(channel(0), channel(8), channel(16));
}

} // namespace

TBars::TBars(QWidget* parent)
    : QWidget(parent) {
    // Every pixel comes from the image: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 50);
}

void TBars::setBarValue(int value) {
    barIndex_ = std::min(barIndex_, width() - 1);
    const int h = height();
    // The first row of the bar; h when there is none.
    const int top = value <= 0 ? h : h - std::min(value, h - 1);
    fillColumn(barIndex_, 0, top, backColor_);
    fillColumn(barIndex_, top, h, foreColor_);
    barValue_ = value;
}

// Rows [fromRow, toRow) of column x; whatever lies outside the image as it stands is dropped.
void TBars::fillColumn(int x, int fromRow, int toRow, uint color) {
    if (x < 0 || x >= image_.width())
        return;
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, image_.height());
    const QRgb rgb = toRgb(color);
    for (int y = fromRow; y < toRow; ++y)
        reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = rgb;
}

// Brings the image to the control's size, keeping the old picture at the top-left corner; new
// area takes BackColor, and shrinking cuts off the right and bottom.
void TBars::fitImageToSize() {
    if (image_.size() == size())
        return;
    QImage fitted(size(), QImage::Format_RGB32);
    fitted.fill(toRgb(backColor_));
    if (!image_.isNull()) {
        QPainter painter(&fitted);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(fitted);
}

void TBars::paintEvent(QPaintEvent* /*event*/) {
    fitImageToSize();
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image_);
    }
    emit OnPaint(this);
}
