#include "inspector/FrameGraph.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

FrameGraph::FrameGraph(QRgb background, QWidget* parent)
    : QWidget(parent)
    , background_(background) {
    // Every pixel comes from the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FrameGraph::setFrames(std::shared_ptr<const mpeg::FrameGroups> groups, Timing timing) {
    groups_ = std::move(groups);
    timing_ = timing;
    selected_.reset();
    redraw();
}

bool FrameGraph::hasFrames() const {
    return groups_ && groups_->frames() > 0;
}

void FrameGraph::setSelectedFrame(std::optional<std::int64_t> frame) {
    if (frame == selected_)
        return;
    selected_ = frame;
    redraw();
}

void FrameGraph::redraw() {
    stale_ = true;
    update();
}

qreal FrameGraph::ratio() const {
    return devicePixelRatioF();
}

int FrameGraph::deviceWidth() const {
    return std::max(qRound(width() * ratio()), 1);
}

int FrameGraph::deviceHeight() const {
    return std::max(qRound(height() * ratio()), 1);
}

int FrameGraph::deviceColumnAt(qreal x) const {
    return std::clamp(static_cast<int>(std::floor(x * ratio())), 0, deviceWidth() - 1);
}

const QImage& FrameGraph::picture() {
    if (stale_ || image_.width() != deviceWidth() || image_.height() != deviceHeight() ||
        image_.devicePixelRatio() != ratio())
        render();
    return image_;
}

void FrameGraph::render() {
    const int width = deviceWidth();
    const int height = deviceHeight();
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio());
    image_.fill(background_);
    stale_ = false;
    if (!showsFrames())
        return;
    draw(width, height);
    // In the middle of the columns that show the selected frame: at an edge of the picture, a
    // line in its first column would be hard to see.
    if (selected_ && *selected_ >= 0 && *selected_ < groups_->frames()) {
        const Columns columns = deviceColumnsOf(*selected_, width);
        drawMark((columns.first + columns.last) / 2, Selected);
    }
}

// Every group lands in exactly one column when there are more groups than columns, and a group
// spans several columns when there are fewer.
FrameGraph::GroupRange FrameGraph::groupsAt(int deviceX, int width) const {
    const auto count = static_cast<std::int64_t>(groups_->groups().size());
    const std::int64_t first = std::int64_t{deviceX} * count / width;
    const std::int64_t end = std::max(std::int64_t{deviceX + 1} * count / width, first + 1);
    return {static_cast<std::size_t>(std::min(first, count)), static_cast<std::size_t>(std::min(end, count))};
}

// Column x shows group x * count / width (see groupsAt), so the group's last column is the last x
// for which that is at most the group, and its first column the first x for which it is at least
// the group; with more groups than columns, where a column shows several groups, that x may show
// the next group already, and the last is the only one.
FrameGraph::Columns FrameGraph::deviceColumnsOf(std::int64_t frame, int width) const {
    const auto count = static_cast<std::int64_t>(groups_->groups().size());
    const auto group = static_cast<std::int64_t>(groups_->groupOf(frame));
    const auto last = static_cast<int>(((group + 1) * width - 1) / count);
    const auto first = static_cast<int>((group * width + count - 1) / count);
    return {std::min(first, last), last};
}

FrameGraph::Span FrameGraph::framesAt(int deviceX) const {
    if (!hasFrames())
        return {};
    const GroupRange range = groupsAt(std::clamp(deviceX, 0, deviceWidth() - 1), deviceWidth());
    const std::int64_t first = groups_->firstFrame(range.first);
    return {first, groups_->firstFrame(range.end - 1) + groups_->frameCount(range.end - 1) - first};
}

void FrameGraph::drawMark(int deviceX, QRgb color) {
    const int from = std::clamp(deviceX, 0, image_.width() - 1);
    const int to = std::min(from + std::max(qRound(ratio()), 1), image_.width());
    for (int y = 0; y < image_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(line + from, line + to, color);
    }
}

void FrameGraph::chooseColumn(int deviceX) {
    if (showsFrames())
        emit frameChosen(framesAt(deviceX).first);
}

double FrameGraph::secondsOf(std::int64_t frame) const {
    if (timing_.samplingRate <= 0)
        return 0.0;
    // The info frame holds no samples: the audio begins with the frame after it.
    const std::int64_t audioFrames = timing_.infoFrame && frame > 0 ? frame - 1 : frame;
    return static_cast<double>(audioFrames) * timing_.samplesPerFrame / timing_.samplingRate;
}

QRect FrameGraph::toolTipArea(QPoint at) const {
    // The tip goes when the mouse leaves the column, and the next one tells of the new one.
    return {at.x(), 0, 1, height()};
}

bool FrameGraph::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), toolTipAt(help->pos()), this, toolTipArea(help->pos()));
        return true;
    }
    return QWidget::event(event);
}

void FrameGraph::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture());
}

void FrameGraph::resizeEvent(QResizeEvent* event) {
    stale_ = true;
    QWidget::resizeEvent(event);
}

void FrameGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        chooseColumn(deviceColumnAt(event->position().x()));
    QWidget::mousePressEvent(event);
}
