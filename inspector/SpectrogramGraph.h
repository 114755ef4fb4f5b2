#pragma once

#include "analysis/view/FrameGroups.h"
#include "analysis/view/Spectrogram.h"
#include "inspector/FrameGraph.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The spectrogram of a Layer III stream (analysis/view/Spectrogram.h) on the time axis of the
// other graphs: each device pixel column shows the frames the graphs' column at the same place
// shows (the same groups of frames), frequency up from 0 Hz to half the sampling rate, the level
// of each cell in the palette of Spectrogram::colourOf (its legend is SpectrogramScale). Across it
// the encoder's lowpass (dashed, cyan) and the measured bandwidth (white) stand as lines, the
// selected frame as a white line one logical pixel wide, and at the left edge a few kHz marks.
// Resting the mouse on it names the time, the frequency and the level under it; a click chooses
// the first frame of its column, as in the graphs (FrameGraph).
class SpectrogramGraph : public FrameGraph {
    Q_OBJECT

public:
    static constexpr QRgb LowpassColor = 0xFF00E0FF, AudioColor = 0xFFFFFFFF, SelectedColor = Selected,
                          NoLevelColor = 0xFF202020;

    struct Lines {
        std::optional<int> lowpassHz;
        std::optional<int> audioHz;
    };

    explicit SpectrogramGraph(QWidget* parent = nullptr);

    // Shows `spectrogram` over the frames of `groups` (the info frame, when `timing` has one, is the
    // first of them and has no granules); nullptr for either shows an empty graph.
    void setSpectrogram(std::shared_ptr<const mpeg::Spectrogram> spectrogram,
                        std::shared_ptr<const mpeg::FrameGroups> groups, Timing timing, const Lines& lines);
    bool hasSpectrogram() const;

    // The device row of a frequency in the picture, for the lines and their tests.
    int deviceRowOf(int hz) const;

    // The tooltip for logical pixel (x, y), in German: time, frequency and level.
    QString describe(int x, int y) const;

    QSize sizeHint() const override { return {460, 200}; }
    QSize minimumSizeHint() const override { return {100, 140}; }

protected:
    bool showsFrames() const override { return hasSpectrogram(); }
    void draw(int width, int height) override;
    QString toolTipAt(QPoint at) const override { return describe(at.x(), at.y()); }
    QRect toolTipArea(QPoint at) const override { return {at, QSize(1, 1)}; }

private:
    // The granules before frame `frame`.
    std::int64_t granuleOf(std::int64_t frame) const;
    void drawLine(int hz, QRgb color, bool dashed);
    float levelAt(const std::vector<float>& levels, int y, int height) const;

    std::shared_ptr<const mpeg::Spectrogram> spectrogram_;
    int granulesPerFrame_ = 2;
    Lines lines_;
};
