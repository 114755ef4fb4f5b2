#include "inspector/StreamGraph.h"

#include "analysis/report/ReportText.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

struct SeriesWords {
    const char* name;
    const char* unit;
};

SeriesWords wordsOf(mpeg::FrameSeries series) {
    switch (series) {
    case mpeg::FrameSeries::Reservoir:
        return {"Reservoir", "Bytes"};
    case mpeg::FrameSeries::UnusedBytes:
        return {"ungenutzt", "Bytes"};
    case mpeg::FrameSeries::Bitrate:
        break;
    }
    return {"Bitrate", "kBit/s"};
}

// "0:03,134", or "1:02:03,456" from an hour on.
QString timeText(double seconds) {
    return QString::fromStdString(mpeg::clockText(seconds, true));
}

// A mean with one decimal, written with a decimal comma.
QString meanText(double mean) {
    return QString::number(mean, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

StreamGraph::StreamGraph(mpeg::FrameSeries series, QWidget* parent)
    : QWidget(parent)
    , series_(series) {
    // Every pixel comes from the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StreamGraph::setGroups(std::shared_ptr<const mpeg::FrameGroups> groups, Timing timing) {
    groups_ = std::move(groups);
    timing_ = timing;
    selected_.reset();
    stale_ = true;
    update();
}

bool StreamGraph::hasValues() const {
    return groups_ && groups_->has(series_);
}

int StreamGraph::scaleMaximum() const {
    return hasValues() ? std::max(groups_->maximum(series_), 1) : 1;
}

void StreamGraph::setSelectedFrame(std::optional<std::int64_t> frame) {
    if (frame == selected_)
        return;
    selected_ = frame;
    stale_ = true;
    update();
}

qreal StreamGraph::ratio() const {
    return devicePixelRatioF();
}

int StreamGraph::deviceWidth() const {
    return std::max(qRound(width() * ratio()), 1);
}

const QImage& StreamGraph::picture() {
    if (stale_ || image_.width() != deviceWidth() || image_.devicePixelRatio() != ratio())
        render();
    return image_;
}

// The groups that device column `deviceX` of a picture `width` columns wide shows: every group
// lands in exactly one column when there are more groups than columns, and a group spans several
// columns when there are fewer.
StreamGraph::GroupRange StreamGraph::groupsAt(int deviceX, int width) const {
    const auto count = static_cast<std::int64_t>(groups_->groups().size());
    const std::int64_t first = std::int64_t{deviceX} * count / width;
    const std::int64_t end = std::max(std::int64_t{deviceX + 1} * count / width, first + 1);
    return {static_cast<std::size_t>(std::min(first, count)), static_cast<std::size_t>(std::min(end, count))};
}

// The device columns that show `frame`: column x shows group x * count / width (see groupsAt),
// so the group's last column is the last x for which that is at most the group, and its first
// column the first x for which it is at least the group; with more groups than columns, where a
// column shows several groups, that x may show the next group already, and the last is the
// only one.
StreamGraph::Columns StreamGraph::deviceColumnsOf(std::int64_t frame, int width) const {
    const auto count = static_cast<std::int64_t>(groups_->groups().size());
    const auto group = static_cast<std::int64_t>(groups_->groupOf(frame));
    const auto last = static_cast<int>(((group + 1) * width - 1) / count);
    const auto first = static_cast<int>((group * width + count - 1) / count);
    return {std::min(first, last), last};
}

StreamGraph::Span StreamGraph::framesAt(int deviceX) const {
    if (!groups_ || groups_->frames() == 0)
        return {};
    const GroupRange range = groupsAt(std::clamp(deviceX, 0, deviceWidth() - 1), deviceWidth());
    const std::int64_t first = groups_->firstFrame(range.first);
    return {first, groups_->firstFrame(range.end - 1) + groups_->frameCount(range.end - 1) - first};
}

void StreamGraph::render() {
    const qreal r = ratio();
    const int width = deviceWidth();
    const int height = std::max(qRound(this->height() * r), 1);
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.setDevicePixelRatio(r);
    image_.fill(Back);
    stale_ = false;
    if (!groups_ || groups_->frames() == 0)
        return;
    if (hasValues())
        drawBars(width, height);
    for (std::size_t group = 0; group < groups_->groups().size(); ++group) {
        if (groups_->groups()[group].damaged > 0) {
            const Columns columns = deviceColumnsOf(groups_->firstFrame(group), width);
            drawMark((columns.first + columns.last) / 2, Damaged);
        }
        if (groups_->groups()[group].syncLosses > 0)
            drawMark(deviceColumnsOf(groups_->firstFrame(group), width).first, SyncLoss);
    }
    // The cut frame ends the stream: its mark stands at the right edge.
    if (groups_->groups().back().truncated)
        drawMark(width - std::max(qRound(r), 1), Truncated);
    // In the middle of the columns that show the selected frame: at an edge of the picture, a
    // line in its first column would be hard to see.
    if (selected_ && *selected_ >= 0 && *selected_ < groups_->frames()) {
        const Columns columns = deviceColumnsOf(*selected_, width);
        drawMark((columns.first + columns.last) / 2, Selected);
    }
}

void StreamGraph::drawBars(int width, int height) {
    const double scale = scaleMaximum();
    // The top row stays clear, as in the form's graph; a value above 0 shows at least one pixel.
    const auto barHeight = [height, scale](double value) {
        if (value <= 0)
            return 0;
        return std::clamp(static_cast<int>(std::lround(value * (height - 1) / scale)), 1, height - 1);
    };
    for (int x = 0; x < width; ++x) {
        const GroupRange range = groupsAt(x, width);
        mpeg::FrameGroups::Value value;
        for (std::size_t group = range.first; group < range.end; ++group)
            value.merge(groups_->groups()[group].value(series_));
        if (value.count == 0)
            continue;
        const int maxTop = height - barHeight(value.max);
        const int meanTop = height - barHeight(value.mean());
        for (int y = maxTop; y < height; ++y)
            reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = y < meanTop ? Maximum : Mean;
    }
}

// A line one logical pixel wide, whole device pixels, over the full height.
void StreamGraph::drawMark(int deviceX, QRgb color) {
    const int from = std::clamp(deviceX, 0, image_.width() - 1);
    const int to = std::min(from + std::max(qRound(ratio()), 1), image_.width());
    for (int y = 0; y < image_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(line + from, line + to, color);
    }
}

QString StreamGraph::timeOf(std::int64_t frame) const {
    // The info frame holds no samples: the audio begins with the frame after it.
    const std::int64_t audioFrames = timing_.infoFrame && frame > 0 ? frame - 1 : frame;
    return timeText(static_cast<double>(audioFrames) * timing_.samplesPerFrame / timing_.samplingRate);
}

QString StreamGraph::valueText(const mpeg::FrameGroups::Value& value) const {
    const SeriesWords words = wordsOf(series_);
    if (value.count == 1)
        return QStringLiteral("%1 %2 %3")
            .arg(QString::fromUtf8(words.name))
            .arg(value.max)
            .arg(QString::fromUtf8(words.unit));
    return QStringLiteral("%1 Mittel %2 %3, höchstens %4 %3")
        .arg(QString::fromUtf8(words.name), meanText(value.mean()), QString::fromUtf8(words.unit))
        .arg(value.max);
}

QString StreamGraph::describe(int x) const {
    if (!groups_ || groups_->frames() == 0)
        return QStringLiteral("Keine Frames");
    const qreal r = ratio();
    const int width = deviceWidth();
    const int fromX = std::clamp(static_cast<int>(std::floor(x * r)), 0, width - 1);
    const int toX = std::clamp(static_cast<int>(std::floor((x + 1) * r)) - 1, fromX, width - 1);
    const std::size_t firstGroup = groupsAt(fromX, width).first;
    const std::size_t endGroup = groupsAt(toX, width).end;
    mpeg::FrameGroups::Group group = groups_->groups()[firstGroup];
    for (std::size_t next = firstGroup + 1; next < endGroup; ++next)
        group.merge(groups_->groups()[next]);
    const std::int64_t first = groups_->firstFrame(firstGroup);
    const std::int64_t last = groups_->firstFrame(endGroup - 1) + groups_->frameCount(endGroup - 1) - 1;

    const bool timed = timing_.samplingRate > 0 && timing_.samplesPerFrame > 0;
    QString text = first == last ? QStringLiteral("Frame %1").arg(first)
                                 : QStringLiteral("Frames %1–%2").arg(first).arg(last);
    if (timed)
        text += first == last ? QStringLiteral(" (%1)").arg(timeOf(first))
                              : QStringLiteral(" (%1–%2)").arg(timeOf(first), timeOf(last + 1));
    text += QStringLiteral(", Bytes %1–%2: ").arg(group.firstOffset).arg(group.endOffset - 1);
    const mpeg::FrameGroups::Value& value = group.value(series_);
    text += value.count > 0 ? valueText(value) : QStringLiteral("keine Audiodaten");
    if (group.info)
        text += QStringLiteral("; Info-Frame");
    if (group.syncLosses == 1)
        text += QStringLiteral("; ein Sync-Verlust");
    else if (group.syncLosses > 1)
        text += QStringLiteral("; %1 Sync-Verluste").arg(group.syncLosses);
    if (group.damaged == 1)
        text += QStringLiteral("; ein beschädigter Frame");
    else if (group.damaged > 1)
        text += QStringLiteral("; %1 beschädigte Frames").arg(group.damaged);
    if (group.truncated && endGroup == groups_->groups().size())
        text += QStringLiteral("; danach ein abgeschnittener Frame");
    return text;
}

bool StreamGraph::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int x = help->pos().x();
        // The tip goes when the mouse leaves the column, and the next one tells of the new one.
        QToolTip::showText(help->globalPos(), describe(x), this, QRect(x, 0, 1, height()));
        return true;
    }
    return QWidget::event(event);
}

void StreamGraph::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture());
}

void StreamGraph::resizeEvent(QResizeEvent* event) {
    stale_ = true;
    QWidget::resizeEvent(event);
}

void StreamGraph::chooseColumn(int deviceX) {
    if (!groups_ || groups_->frames() == 0)
        return;
    emit frameChosen(framesAt(deviceX).first);
}

void StreamGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        chooseColumn(static_cast<int>(std::floor(event->position().x() * ratio())));
    QWidget::mousePressEvent(event);
}

// Left and Right go to the next column that shows other frames, Home and End to the first and
// last frame.
void StreamGraph::keyPressEvent(QKeyEvent* event) {
    if (!groups_ || groups_->frames() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int width = deviceWidth();
    const int at =
        selected_
            ? deviceColumnsOf(std::clamp<std::int64_t>(*selected_, 0, groups_->frames() - 1), width).first
            : -1;
    switch (event->key()) {
    case Qt::Key_Home:
        emit frameChosen(0);
        return;
    case Qt::Key_End:
        emit frameChosen(groups_->frames() - 1);
        return;
    case Qt::Key_Right: {
        const std::int64_t from = at < 0 ? -1 : framesAt(at).first;
        for (int x = std::max(at, 0); x < width; ++x) {
            if (framesAt(x).first != from) {
                chooseColumn(x);
                return;
            }
        }
        return;
    }
    case Qt::Key_Left:
        if (at > 0)
            chooseColumn(at - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void StreamGraph::contextMenuEvent(QContextMenuEvent* event) {
    emit activated();
    if (!actions().isEmpty())
        QMenu::exec(actions(), event->globalPos(), nullptr, this);
}

void StreamGraph::focusInEvent(QFocusEvent* event) {
    emit activated();
    QWidget::focusInEvent(event);
}
