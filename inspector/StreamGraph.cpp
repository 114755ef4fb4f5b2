/*
 * Turns the frame groups held by the base class into bars, marks, a tooltip text and keyboard
 * steps for one series. setGroups() hands the groups on; draw() fills the image from them, bars
 * first and marks over them. Drawing, tooltip and keys share the base class's mapping between
 * device columns, groups and frames, so they agree on what a column stands for. Only describe()
 * starts from a logical column and converts it. Choices and activation leave the widget as
 * signals.
 */
#include "inspector/StreamGraph.h"

#include "analysis/report/ReportText.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct SeriesWords {
    const char* name;
    const char* unit;
};

// Bitrate leaves the switch for the return at the end, which thus also serves a value without a
// case of its own.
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
    : FrameGraph(Back, parent)
    , series_(series) {}

void StreamGraph::setGroups(std::shared_ptr<const mpeg::FrameGroups> groups, Timing timing) {
    setFrames(std::move(groups), timing);
}

bool StreamGraph::hasValues() const {
    return groups() && groups()->has(series_);
}

int StreamGraph::scaleMaximum() const {
    // At least 1, since drawBars() divides by it: a series of nothing but zeros would otherwise
    // give a scale of 0.
    return hasValues() ? std::max(groups()->maximum(series_), 1) : 1;
}

// Expects at least one group to be set. Later drawing covers earlier: marks go over the bars, and
// a group's sync loss goes over its own damage mark where both fall on the same column. Marks are
// drawn even when the series has no values.
void StreamGraph::draw(int width, int height) {
    if (hasValues())
        drawBars(width, height);
    const mpeg::FrameGroups& frames = *groups();
    for (std::size_t group = 0; group < frames.groups().size(); ++group) {
        if (frames.groups()[group].damaged > 0) {
            const Columns columns = deviceColumnsOf(frames.firstFrame(group), width);
            drawMark((columns.first + columns.last) / 2, Damaged);
        }
        if (frames.groups()[group].syncLosses > 0)
            drawMark(deviceColumnsOf(frames.firstFrame(group), width).first, SyncLoss);
    }
    // The cut frame ends the stream: its mark stands at the right edge.
    if (frames.groups().back().truncated)
        drawMark(width - std::max(qRound(ratio()), 1), Truncated);
}

void StreamGraph::drawBars(int width, int height) {
    const double scale = scaleMaximum();
    // The top row stays clear, as in the form's graph; a value above 0 shows at least one pixel.
    const auto barHeight = [height, scale](double value) {
        if (value <= 0)
            return 0;
        // With a height of 80 and a scale of 320, the value 320 gives 79 and leaves row 0 clear,
        // 160 gives 39.5 and rounds to 40, and 1 rounds to 0 but is lifted to 1.
        return std::clamp(static_cast<int>(std::lround(value * (height - 1) / scale)), 1, height - 1);
    };
    const std::vector<mpeg::FrameGroups::Group>& groupList = groups()->groups();
    QImage& bars = image();
    for (int x = 0; x < width; ++x) {
        const GroupRange range = groupsAt(x, width);
        mpeg::FrameGroups::Value value;
        // When groups outnumber columns, one column covers several; merging makes its bar speak
        // for all of them.
        for (std::size_t group = range.first; group < range.end; ++group)
            value.merge(groupList[group].value(series_));
        // Without a value the column keeps the background, unlike a bar of height 0 only in
        // meaning.
        if (value.count == 0)
            continue;
        const int maxTop = height - barHeight(value.max);
        const int meanTop = height - barHeight(value.mean());
        // Rows from the maximum's top down to the mean's are dark, the rest red. Bars of 60 and 40
        // in a height of 80 colour rows 20 to 39 dark and 40 to 79 red; equal heights leave no
        // dark row. The cast relies on the image having 32 bits per pixel.
        for (int y = maxTop; y < height; ++y)
            reinterpret_cast<QRgb*>(bars.scanLine(y))[x] = y < meanTop ? Maximum : Mean;
    }
}

QString StreamGraph::timeOf(std::int64_t frame) const {
    return timeText(secondsOf(frame));
}

QString StreamGraph::valueText(const mpeg::FrameGroups::Value& value) const {
    const SeriesWords words = wordsOf(series_);
    // For a single value mean and maximum are the same, so it is given once and without decimals.
    if (value.count == 1)
        return QStringLiteral("%1 %2 %3")
            .arg(QString::fromUtf8(words.name))
            .arg(value.max)
            .arg(QString::fromUtf8(words.unit));
    // The call with three strings fills %1 to %3 together, both places of %3 included, which
    // leaves %4 for the maximum.
    return QStringLiteral("%1 Mittel %2 %3, höchstens %4 %3")
        .arg(QString::fromUtf8(words.name), meanText(value.mean()), QString::fromUtf8(words.unit))
        .arg(value.max);
}

QString StreamGraph::describe(int x) const {
    if (!hasFrames())
        return QStringLiteral("Keine Frames");
    const mpeg::FrameGroups& frames = *groups();
    const int width = deviceWidth();
    const int fromX = deviceColumnAt(x);
    // The last device column before the next logical pixel begins: at a ratio of 2, x = 10 ends at
    // 21; at 1.5, x = 1 ends at 2. The clamp keeps the range from being empty and inside the
    // image.
    const int toX = std::clamp(static_cast<int>(std::floor((x + 1) * ratio())) - 1, fromX, width - 1);
    const std::size_t firstGroup = groupsAt(fromX, width).first;
    const std::size_t endGroup = groupsAt(toX, width).end;
    // A copy, as the merging below must not touch the shared groups.
    mpeg::FrameGroups::Group group = frames.groups()[firstGroup];
    for (std::size_t next = firstGroup + 1; next < endGroup; ++next)
        group.merge(frames.groups()[next]);
    const std::int64_t first = frames.firstFrame(firstGroup);
    // endGroup is one past the last group shown. If that last group starts at frame 40 and holds 8
    // frames, the range ends at frame 47.
    const std::int64_t last = frames.firstFrame(endGroup - 1) + frames.frameCount(endGroup - 1) - 1;

    const bool timed = timing().samplingRate > 0 && timing().samplesPerFrame > 0;
    QString text = first == last ? QStringLiteral("Frame %1").arg(first)
                                 : QStringLiteral("Frames %1–%2").arg(first).arg(last);
    // The range ends when its last frame has been played, which is the start of frame last + 1.
    if (timed)
        text += first == last ? QStringLiteral(" (%1)").arg(timeOf(first))
                              : QStringLiteral(" (%1–%2)").arg(timeOf(first), timeOf(last + 1));
    // endOffset is exclusive, the text inclusive: offsets 0 and 417 read as bytes 0–416.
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
    // The cut frame comes after the last group, so it is told only where the columns reach the end
    // of the list.
    if (group.truncated && endGroup == frames.groups().size())
        text += QStringLiteral("; danach ein abgeschnittener Frame");
    return text;
}

// Left and Right go to the next column that shows other frames, Home and End to the first and
// last frame.
void StreamGraph::keyPressEvent(QKeyEvent* event) {
    if (!hasFrames()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::int64_t frames = groups()->frames();
    const int width = deviceWidth();
    const std::optional<std::int64_t> selected = selectedFrame();
    // The first column of the selected frame, or -1 without a selection. The clamp keeps a
    // selection beyond the stream's end usable.
    const int at =
        selected ? deviceColumnsOf(std::clamp<std::int64_t>(*selected, 0, frames - 1), width).first : -1;
    switch (event->key()) {
    case Qt::Key_Home:
        emit frameChosen(0);
        return;
    case Qt::Key_End:
        emit frameChosen(frames - 1);
        return;
    case Qt::Key_Right: {
        // No column starts at frame -1, so without a selection Right takes column 0. Otherwise
        // columns showing the same frames are skipped: from a frame on columns 8 to 11 it goes to
        // 12. At the last frames nothing happens.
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
        // at is the selected frame's first column, so the one before it already shows earlier
        // frames.
        if (at > 0)
            chooseColumn(at - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void StreamGraph::contextMenuEvent(QContextMenuEvent* event) {
    // Sent before the menu opens, because exec() returns only once the menu has closed and the
    // chosen action has run.
    emit activated();
    if (!actions().isEmpty())
        QMenu::exec(actions(), event->globalPos(), nullptr, this);
}

void StreamGraph::focusInEvent(QFocusEvent* event) {
    emit activated();
    QWidget::focusInEvent(event);
}
