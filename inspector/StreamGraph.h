#pragma once

#include "analysis/view/FrameGroups.h"
#include "inspector/FrameGraph.h"
#include "inspector/MapStrip.h"

#include <QString>
#include <cstdint>
#include <memory>

// One series of a walked stream (bitrate, reservoir fill or unused bytes per frame) drawn as
// bars over the whole stream, red on black like the form's graph: one device pixel column per
// frame, or per group of frames when the frames outnumber the pixels. A column shows its frames'
// mean in red in front of their maximum in dark red; where they are one frame, or alike, the two
// are one bar. Full-height lines one logical pixel wide mark the sync losses (yellow, in the first
// column of the frame after the loss), the damaged frames that --deep finds (orange, in the middle
// of their columns), the cut last frame (magenta, at the right edge) and the selected frame (white,
// in the middle of its columns, over a damaged frame's mark).
//
// As TBars does, the graph draws into an image and painting copies it; the image has the
// screen's device pixels, so that the graph stays sharp at any scale (FrameGraph). Resting the
// mouse on it tells what a column stands for; a click or the arrow keys choose a frame.
class StreamGraph : public FrameGraph {
    Q_OBJECT

public:
    static constexpr QRgb Back = 0xFF000000;    // black
    static constexpr QRgb Mean = 0xFFFF0000;    // red, as the form's bars
    static constexpr QRgb Maximum = 0xFF800000; // dark red
    // The map's colours of the same things: its junk's yellow, its cut frame's magenta.
    static constexpr QRgb SyncLoss = MapStrip::JunkColor;
    static constexpr QRgb Truncated = MapStrip::CutFrameColor;
    static constexpr QRgb Damaged = 0xFFFF8000; // orange, as the damaged rows of the table

    explicit StreamGraph(mpeg::FrameSeries series, QWidget* parent = nullptr);

    // Shows `groups`; nullptr shows an empty graph.
    void setGroups(std::shared_ptr<const mpeg::FrameGroups> groups, Timing timing);
    bool hasValues() const;
    // The largest value of the series: the top edge of the graph.
    int scaleMaximum() const;

    // The tooltip for logical pixel column `x`, in German: the frames, their time and bytes,
    // the series' value over them, and what is marked there.
    QString describe(int x) const;

    QSize sizeHint() const override { return {460, 80}; }
    QSize minimumSizeHint() const override { return {100, 40}; }

signals:
    // The graph became the one that "Grafik speichern" saves: it took the focus, or its context
    // menu was asked for.
    void activated();

protected:
    void draw(int width, int height) override;
    QString toolTipAt(QPoint at) const override { return describe(at.x()); }
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void drawBars(int width, int height);
    QString timeOf(std::int64_t frame) const;
    QString valueText(const mpeg::FrameGroups::Value& value) const;

    mpeg::FrameSeries series_;
};
