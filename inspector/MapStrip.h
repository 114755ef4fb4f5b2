#pragma once

#include "analysis/walk/FileMap.h"

#include <QColor>
#include <QPair>
#include <QWidget>
#include <cstdint>
#include <vector>

class QPainter;

// The map of a file as a strip: every range of it from left to right, as wide as its bytes are
// many, coloured by its kind. The runs of audio frames are the ground; every other range (junk, a
// tag, padding, the info frame, a cut frame, another stream) is drawn over it at least
// MinimumWidth pixels wide, however small it is, the most severe kind on top where several meet.
// Resting the mouse on a column names what lies there, every range of it, the most severe
// first; a click chooses the range on top. Marked bytes (what a repair changes) are hatched in
// black, and each run of marked columns outlined in white, over their colours: a thousand marks
// side by side are one hatched run, not a thousand outlines.
class MapStrip : public QWidget {
    Q_OBJECT

public:
    // Bytes of the file to pick out. A mark of no length is a place between two bytes, where
    // something comes in: it is drawn as narrow as the narrowest range.
    struct Mark {
        std::int64_t offset = 0;
        std::int64_t length = 0;

        friend bool operator==(const Mark&, const Mark&) = default;
    };
    static constexpr QRgb Hatch = 0xFF000000;
    static constexpr QRgb Outline = 0xFFFFFFFF;
    // The colours of the kinds that the graphs mark too: junk where the chain of frames broke
    // (a sync loss), the info frame, the cut last frame.
    static constexpr QRgb JunkColor = 0xFFFFD000;
    static constexpr QRgb InfoFrameColor = 0xFF00D0D0;
    static constexpr QRgb CutFrameColor = 0xFFFF00FF;

    // No range is drawn narrower than this many logical pixels (as many device pixels and more).
    static constexpr int MinimumWidth = 3;

    explicit MapStrip(QWidget* parent = nullptr);

    // Shows `ranges`, without marks; none shows an empty strip.
    void setRanges(std::vector<mpeg::MapRange> ranges);
    const std::vector<mpeg::MapRange>& ranges() const { return ranges_; }
    // Marks bytes of the ranges shown; none takes the marks away.
    void setMarks(std::vector<Mark> marks);
    const std::vector<Mark>& marks() const { return marks_; }
    // Where mark `index` stands, in logical pixel columns from `from` up to `to`, excluded.
    QPair<int, int> markColumns(std::size_t index) const;

    // The colour of a kind, and its name in German, for the strip and its legend.
    static QColor colorOf(mpeg::RangeKind kind);
    static QString nameOf(mpeg::RangeKind kind);
    // The legend: each kind the strip shows, in its colour.
    QString legend() const;

    // How much a kind matters where several fall into one column: the one that matters most is
    // drawn on top. Audio frames are the ground (0); junk matters most.
    static int severityOf(mpeg::RangeKind kind);

    // The range drawn on top at logical pixel column `x`, when there is one.
    const mpeg::MapRange* rangeAt(int x) const;
    // Every range drawn at column `x`, the one on top first.
    std::vector<const mpeg::MapRange*> rangesAt(int x) const;
    // The tooltip for a range: its name, its bytes and what it holds.
    static QString describe(const mpeg::MapRange& range);
    // The tooltip for column `x`: every range drawn there, the one on top first.
    QString describeAt(int x) const;
    // The marks drawn at column `x`.
    std::vector<Mark> marksAt(int x) const;

    QSize sizeHint() const override { return {460, 18}; }
    QSize minimumSizeHint() const override { return {100, 12}; }

signals:
    // The range that begins at `offset` was clicked.
    void rangeChosen(std::int64_t offset);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Span {
        int from = 0;
        int to = 0;
    };
    // Where range `index` stands in a strip `width` pixels wide.
    Span spanOf(std::size_t index, int width) const;
    // Where bytes `offset` up to `offset + length` stand, at least MinimumWidth wide and inside
    // the strip.
    Span bytesSpan(std::int64_t offset, std::int64_t length, int width) const;
    Span markSpan(std::size_t index) const;
    void paintMark(QPainter& painter, Span span) const;
    // The marks' spans, overlapping and touching ones joined, from left to right.
    std::vector<Span> markRuns() const;

    std::vector<mpeg::MapRange> ranges_;
    // The ranges' indexes in the order they are drawn: the ground first, the most severe last.
    std::vector<std::size_t> order_;
    std::vector<Mark> marks_;
    std::int64_t end_ = 0; // where the last range ends
};
