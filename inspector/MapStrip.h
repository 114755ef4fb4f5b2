#pragma once

#include "analysis/walk/FileMap.h"

#include <QColor>
#include <QPair>
#include <QWidget>
#include <cstdint>
#include <vector>

class QPainter;

// The map of a file as a strip: every range of it from left to right, as wide as its bytes are
// many (a range too small to see gets a few pixels), coloured by its kind. Resting the mouse on
// a range names it; a click on a run of audio frames chooses its first frame. Marked bytes (what
// a repair changes) are hatched in black and outlined in white over their colours.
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

    // The range drawn at logical pixel column `x`, when there is one.
    const mpeg::MapRange* rangeAt(int x) const;
    // The tooltip for a range: its name, its bytes and what it holds.
    static QString describe(const mpeg::MapRange& range);

    QSize sizeHint() const override { return {460, 18}; }
    QSize minimumSizeHint() const override { return {100, 12}; }

signals:
    // A run of audio frames (or the info frame) that begins at `offset` was clicked.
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
    // Where bytes `offset` up to `offset + length` stand.
    Span bytesSpan(std::int64_t offset, std::int64_t length, int width) const;
    Span markSpan(std::size_t index) const;
    void paintMark(QPainter& painter, Span span) const;

    std::vector<mpeg::MapRange> ranges_;
    std::vector<Mark> marks_;
    std::int64_t end_ = 0; // where the last range ends
};
