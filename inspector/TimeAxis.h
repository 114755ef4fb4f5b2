#pragma once

#include <QWidget>
#include <cstdint>

// A time axis in seconds under the stream's graphs: frames spread over its width as they do over
// the graphs', ticks at round seconds (1, 2 or 5 times a power of ten, as many as fit).
class TimeAxis : public QWidget {
    Q_OBJECT

public:
    explicit TimeAxis(QWidget* parent = nullptr);

    // `frames` frames of `samplesPerFrame` samples at `samplingRate` Hz, the first of them the info
    // frame (no samples) when `infoFrame`; no frames shows no axis.
    void setStream(std::int64_t frames, int samplesPerFrame, int samplingRate, bool infoFrame);
    double seconds() const { return seconds_; }
    // The seconds between ticks for a width of `width` pixels.
    double tickStep(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t frames_ = 0;
    double seconds_ = 0;   // of the audio frames
    double infoShare_ = 0; // of the width, the info frame's column at the left
};
