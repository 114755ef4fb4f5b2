/*
 * Draws a file's byte ranges as coloured spans along a strip, hatches the spans a repair changes,
 * and tells what lies under a column. setRanges sets the scale and the drawing order and empties
 * the marks, so setMarks has to come after it. Painting, tooltips and clicks turn bytes into
 * columns through bytesSpan at the current width, so the mouse finds what is drawn, also after a
 * resize. Painting walks order_ forwards and rangesAt walks it backwards, which puts the topmost
 * range first in a tip and makes it the one a click reports.
 */
#include "inspector/MapStrip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <numeric>

namespace {

struct KindLook {
    mpeg::RangeKind kind;
    QRgb color;
    const char* name;
    int severity; // drawn over the kinds of less where they meet (severityOf)
};

// One row per kind, in the order of RangeKind.
constexpr std::array<KindLook, 12> Looks{{
    {mpeg::RangeKind::Id3v2, 0xFF3F7FFF, "ID3v2-Tag", 3},
    {mpeg::RangeKind::Id3v1, 0xFF1F4FBF, "ID3v1-Tag", 3},
    {mpeg::RangeKind::Ape, 0xFF5F9FDF, "APE-Tag", 3},
    {mpeg::RangeKind::Lyrics3, 0xFF7FBFFF, "Lyrics3-Tag", 3},
    {mpeg::RangeKind::Padding, 0xFF808080, "Nullbytes", 2},
    {mpeg::RangeKind::Junk, MapStrip::JunkColor, "weder Tag noch Frame", 8},
    {mpeg::RangeKind::InfoFrame, MapStrip::InfoFrameColor, "Info-Frame", 4},
    {mpeg::RangeKind::Audio, 0xFFC00000, "Audio-Frames", 0},
    {mpeg::RangeKind::OtherStream, 0xFFA040C0, "anderer Stream", 6},
    {mpeg::RangeKind::TruncatedFrame, MapStrip::CutFrameColor, "abgeschnittener Frame", 7},
    {mpeg::RangeKind::Riff, 0xFF8F6F3F, "RIFF-Blöcke", 1},
    {mpeg::RangeKind::OtherFormat, 0xFFE0E0E0, "anderes Format", 5},
}};

// Checked at compile time because lookOf uses a kind's value as the index: two swapped rows would
// give each kind the other's colour, name and severity.
constexpr bool inKindOrder() {
    for (std::size_t i = 0; i < Looks.size(); ++i) {
        if (static_cast<std::size_t>(Looks[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(inKindOrder());

// The index is not checked against the table's size, so a new kind needs its row in Looks before a
// range may carry it.
const KindLook& lookOf(mpeg::RangeKind kind) {
    return Looks[static_cast<std::size_t>(kind)];
}

} // namespace

MapStrip::MapStrip(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, Qt sends mouse moves only while a button is held, and the tip needs them
    // to go when the mouse leaves its column.
    setMouseTracking(true);
}

QColor MapStrip::colorOf(mpeg::RangeKind kind) {
    return QColor::fromRgb(lookOf(kind).color);
}

QString MapStrip::nameOf(mpeg::RangeKind kind) {
    return QString::fromUtf8(lookOf(kind).name);
}

int MapStrip::severityOf(mpeg::RangeKind kind) {
    return lookOf(kind).severity;
}

// The ranges have to come in file order, the last one reaching the file's end, since its end alone
// gives the scale.
void MapStrip::setRanges(std::vector<mpeg::MapRange> ranges) {
    ranges_ = std::move(ranges);
    // Old marks belong to the old ranges and would be drawn at the new scale.
    marks_.clear();
    end_ = ranges_.empty() ? 0 : ranges_.back().offset + ranges_.back().length;
    order_.resize(ranges_.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    // Sorts indices, so ranges_ stays in file order. Being stable, the sort keeps ranges of equal
    // severity in file order too, and the later one is drawn over the earlier.
    std::stable_sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
        return severityOf(ranges_[a].kind) < severityOf(ranges_[b].kind);
    });
    update();
}

// Rich text with one entry for each kind that occurs, in the order of Looks and not of the file;
// empty when there are no ranges.
QString MapStrip::legend() const {
    QString text;
    for (const KindLook& look : Looks) {
        if (std::none_of(ranges_.begin(), ranges_.end(),
                         [&look](const mpeg::MapRange& range) { return range.kind == look.kind; }))
            continue;
        text += QStringLiteral("<span style=\"color:%1\">■</span>&nbsp;%2 &nbsp; ")
                    .arg(QColor::fromRgb(look.color).name(), QString::fromUtf8(look.name));
    }
    return text;
}

MapStrip::Span MapStrip::spanOf(std::size_t index, int width) const {
    const mpeg::MapRange& range = ranges_[index];
    return bytesSpan(range.offset, range.length, width);
}

// Columns run from `from` up to but not including `to`. With end_ 1000 and a width of 200, 100
// bytes at offset 500 give 100 to 120, provided MinimumWidth is no more than 20.
MapStrip::Span MapStrip::bytesSpan(std::int64_t offset, std::int64_t length, int width) const {
    const auto x = [this, width](std::int64_t at) {
        // The product is formed in 64 bits and divided last, so small offsets keep their place;
        // the lower bound of 1 avoids dividing by zero when there are no ranges.
        return static_cast<int>(at * width / std::max<std::int64_t>(end_, 1));
    };
    const int from = x(offset);
    const int to = std::max(x(offset + length), from + MinimumWidth);
    // A small range at the very end of the file still shows whole, inside the strip.
    const int shift = std::max(to - std::max(width, MinimumWidth), 0);
    // Both ends move by the same amount, which keeps the width. Were MinimumWidth 4, a span of 198
    // to 202 on a strip 200 wide would become 196 to 200.
    return {from - shift, to - shift};
}

void MapStrip::setMarks(std::vector<Mark> marks) {
    marks_ = std::move(marks);
    update();
}

MapStrip::Span MapStrip::markSpan(std::size_t index) const {
    return bytesSpan(marks_[index].offset, marks_[index].length, width());
}

// Joins marks that overlap or touch on screen, so that paintMark frames each group once. Spans 10
// to 14, 12 to 16 and 16 to 20 become a single run from 10 to 20.
std::vector<MapStrip::Span> MapStrip::markRuns() const {
    std::vector<Span> spans(marks_.size());
    for (std::size_t i = 0; i < marks_.size(); ++i)
        spans[i] = markSpan(i);
    // Sorting by the left edge lets each span be compared with the last run alone.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    std::vector<Span> runs;
    for (const Span& span : spans) {
        if (!runs.empty() && span.from <= runs.back().to)
            runs.back().to = std::max(runs.back().to, span.to);
        else
            runs.push_back(span);
    }
    return runs;
}

// Keeps the order given to setMarks; describeAt takes the first and last of these as the ends of
// its byte range, so marks should be set in offset order.
std::vector<MapStrip::Mark> MapStrip::marksAt(int x) const {
    std::vector<Mark> found;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        const Span span = markSpan(i);
        if (x >= span.from && x < span.to)
            found.push_back(marks_[i]);
    }
    return found;
}

QPair<int, int> MapStrip::markColumns(std::size_t index) const {
    const Span span = markSpan(index);
    return {span.from, span.to};
}

// The pointers lead into ranges_ and hold only until the next setRanges. Several ranges can share
// a column, because small ones are widened and many bytes fall on one pixel.
std::vector<const mpeg::MapRange*> MapStrip::rangesAt(int x) const {
    std::vector<const mpeg::MapRange*> found;
    // From the top down: the order they are drawn in, turned round.
    for (std::size_t drawn = order_.size(); drawn-- > 0;) {
        const std::size_t index = order_[drawn];
        const Span span = spanOf(index, width());
        if (x >= span.from && x < span.to)
            found.push_back(&ranges_[index]);
    }
    return found;
}

const mpeg::MapRange* MapStrip::rangeAt(int x) const {
    const std::vector<const mpeg::MapRange*> found = rangesAt(x);
    return found.empty() ? nullptr : found.front();
}

QString MapStrip::describeAt(int x) const {
    QStringList lines;
    for (const mpeg::MapRange* range : rangesAt(x))
        lines.append(describe(*range));
    // A mark of length 0 is counted as one byte here, so that its last byte doesn't come before
    // its first: offset 500 reads 500–500, and with length 10 it reads 500–509.
    const std::vector<Mark> here = marksAt(x);
    if (here.size() == 1)
        lines.append(QStringLiteral("Schraffiert: die Reparatur ändert Bytes %1–%2")
                         .arg(here.front().offset)
                         .arg(here.front().offset + std::max<std::int64_t>(here.front().length, 1) - 1));
    else if (here.size() > 1)
        lines.append(QStringLiteral("Schraffiert: die Reparatur ändert hier %1 Bereiche, Bytes %2–%3")
                         .arg(here.size())
                         .arg(here.front().offset)
                         .arg(here.back().offset + std::max<std::int64_t>(here.back().length, 1) - 1));
    return lines.join(QLatin1Char('\n'));
}

// The last byte is inclusive: 10 bytes at offset 100 read 100–109. The frame count is given only
// for the two kinds made of a stream's frames.
QString MapStrip::describe(const mpeg::MapRange& range) {
    QString text = QStringLiteral("%1, Bytes %2–%3")
                       .arg(nameOf(range.kind))
                       .arg(range.offset)
                       .arg(range.offset + range.length - 1);
    if (range.kind == mpeg::RangeKind::Audio || range.kind == mpeg::RangeKind::OtherStream)
        text += QStringLiteral(", %1 Frames").arg(range.frames);
    if (const std::string note = mpeg::rangeNote(range, mpeg::Language::German); !note.empty())
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(note));
    return text;
}

bool MapStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int x = help->pos().x();
        // The tip goes when the mouse leaves the column, and the next one tells of the new one.
        if (const QString text = describeAt(x); !text.isEmpty())
            QToolTip::showText(help->globalPos(), text, this, QRect(x, 0, 1, height()));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void MapStrip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Black stays visible wherever no range is drawn, as on a strip without ranges.
    painter.fillRect(rect(), Qt::black);
    // The ground first, then the small things over it, the most severe last: on top.
    for (const std::size_t index : order_) {
        const Span span = spanOf(index, width());
        painter.fillRect(QRect(span.from, 0, span.to - span.from, height()), colorOf(ranges_[index].kind));
    }
    // Marks come after all ranges, so even the most severe range can't hide the hatching.
    for (const Span& run : markRuns())
        paintMark(painter, run);
}

// Diagonal lines and a frame of whole logical pixels, filled rather than stroked: at any whole
// scale factor they cover whole device pixels, in two colours only.
void MapStrip::paintMark(QPainter& painter, Span span) const {
    constexpr int Spacing = 4; // logical pixels from one line to the next
    const QRect box(span.from, 0, span.to - span.from, height());
    const QColor hatch = QColor::fromRgb(Hatch);
    // Pixel (x, y) lies on a line where x + y is a multiple of Spacing: the lines run from
    // bottom left to top right, at the same places whatever the mark's extent.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // Starts at the first multiple of Spacing for x + y: with left 10 and y 3 the sum is 13,
        // so x moves on by 3 to 13 and the sum is 16. The outer remainder turns a step of 4 into 0
        // when the left edge already lies on a line.
        for (int x = box.left() + (Spacing - (box.left() + y) % Spacing) % Spacing; x <= box.right();
             x += Spacing)
            painter.fillRect(QRect(x, y, 1, 1), hatch);
    }
    const QColor outline = QColor::fromRgb(Outline);
    painter.fillRect(QRect(box.left(), box.top(), box.width(), 1), outline);
    painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), outline);
    painter.fillRect(QRect(box.left(), box.top(), 1, box.height()), outline);
    painter.fillRect(QRect(box.right(), box.top(), 1, box.height()), outline);
}

// A left click reports the offset of the topmost range under it; other buttons, or a column
// without a range, report nothing. The event goes on to QWidget in either case.
void MapStrip::mousePressEvent(QMouseEvent* event) {
    const mpeg::MapRange* range =
        event->button() == Qt::LeftButton ? rangeAt(static_cast<int>(event->position().x())) : nullptr;
    if (range != nullptr)
        emit rangeChosen(range->offset);
    QWidget::mousePressEvent(event);
}
