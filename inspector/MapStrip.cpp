#include "inspector/MapStrip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <array>

namespace {

// A range narrower than this many pixels is drawn this wide: a 128-byte tag in a file of
// megabytes must still be seen.
constexpr int MinimumWidth = 3;

struct KindLook {
    mpeg::RangeKind kind;
    QRgb color;
    const char* name;
};

constexpr std::array<KindLook, 12> Looks{{
    {mpeg::RangeKind::Id3v2, 0xFF3F7FFF, "ID3v2-Tag"},
    {mpeg::RangeKind::Id3v1, 0xFF1F4FBF, "ID3v1-Tag"},
    {mpeg::RangeKind::Ape, 0xFF5F9FDF, "APE-Tag"},
    {mpeg::RangeKind::Lyrics3, 0xFF7FBFFF, "Lyrics3-Tag"},
    {mpeg::RangeKind::Padding, 0xFF808080, "Nullbytes"},
    {mpeg::RangeKind::Junk, 0xFFFFD000, "weder Tag noch Frame"},
    {mpeg::RangeKind::InfoFrame, 0xFF00D0D0, "Info-Frame"},
    {mpeg::RangeKind::Audio, 0xFFC00000, "Audio-Frames"},
    {mpeg::RangeKind::OtherStream, 0xFFA040C0, "anderer Stream"},
    {mpeg::RangeKind::TruncatedFrame, 0xFFFF00FF, "abgeschnittener Frame"},
    {mpeg::RangeKind::Riff, 0xFF8F6F3F, "RIFF-Blöcke"},
    {mpeg::RangeKind::OtherFormat, 0xFFE0E0E0, "anderes Format"},
}};

const KindLook& lookOf(mpeg::RangeKind kind) {
    return Looks[static_cast<std::size_t>(kind)];
}

} // namespace

MapStrip::MapStrip(QWidget* parent)
    : QWidget(parent) {
    static_assert(Looks[static_cast<std::size_t>(mpeg::RangeKind::OtherFormat)].kind ==
                  mpeg::RangeKind::OtherFormat);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

QColor MapStrip::colorOf(mpeg::RangeKind kind) {
    return QColor::fromRgb(lookOf(kind).color);
}

QString MapStrip::nameOf(mpeg::RangeKind kind) {
    return QString::fromUtf8(lookOf(kind).name);
}

void MapStrip::setRanges(std::vector<mpeg::MapRange> ranges) {
    ranges_ = std::move(ranges);
    marks_.clear();
    end_ = ranges_.empty() ? 0 : ranges_.back().offset + ranges_.back().length;
    update();
}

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

MapStrip::Span MapStrip::bytesSpan(std::int64_t offset, std::int64_t length, int width) const {
    const auto x = [this, width](std::int64_t at) {
        return static_cast<int>(at * width / std::max<std::int64_t>(end_, 1));
    };
    const int from = x(offset);
    return {from, std::max(x(offset + length), from + MinimumWidth)};
}

void MapStrip::setMarks(std::vector<Mark> marks) {
    marks_ = std::move(marks);
    update();
}

// A mark at the very end of the file still shows whole, inside the strip.
MapStrip::Span MapStrip::markSpan(std::size_t index) const {
    Span span = bytesSpan(marks_[index].offset, marks_[index].length, width());
    const int shift = std::max(span.to - std::max(width(), MinimumWidth), 0);
    return {span.from - shift, span.to - shift};
}

QPair<int, int> MapStrip::markColumns(std::size_t index) const {
    const Span span = markSpan(index);
    return {span.from, span.to};
}

const mpeg::MapRange* MapStrip::rangeAt(int x) const {
    // A small range drawn wider than its bytes lies on top of its neighbours: the last one drawn
    // at a column is the one seen there.
    const mpeg::MapRange* found = nullptr;
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const Span span = spanOf(i, width());
        if (x >= span.from && x < span.to)
            found = &ranges_[i];
    }
    return found;
}

QString MapStrip::describe(const mpeg::MapRange& range) {
    QString text = QStringLiteral("%1, Bytes %2–%3")
                       .arg(nameOf(range.kind))
                       .arg(range.offset)
                       .arg(range.offset + range.length - 1);
    if (range.kind == mpeg::RangeKind::Audio || range.kind == mpeg::RangeKind::OtherStream)
        text += QStringLiteral(", %1 Frames").arg(range.frames);
    if (!range.note.empty())
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(range.note));
    return text;
}

bool MapStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const mpeg::MapRange* range = rangeAt(help->pos().x()))
            QToolTip::showText(help->globalPos(), describe(*range), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void MapStrip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const Span span = spanOf(i, width());
        painter.fillRect(QRect(span.from, 0, span.to - span.from, height()), colorOf(ranges_[i].kind));
    }
    for (std::size_t i = 0; i < marks_.size(); ++i)
        paintMark(painter, markSpan(i));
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

void MapStrip::mousePressEvent(QMouseEvent* event) {
    const mpeg::MapRange* range =
        event->button() == Qt::LeftButton ? rangeAt(static_cast<int>(event->position().x())) : nullptr;
    if (range != nullptr &&
        (range->kind == mpeg::RangeKind::Audio || range->kind == mpeg::RangeKind::InfoFrame))
        emit rangeChosen(range->offset);
    QWidget::mousePressEvent(event);
}
