#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

// A time axis under the stream's graphs: frames spread over its width as they do over the
// graphs', ticks at round times (1, 2 or 5 times a power of ten seconds below ten seconds, then
// 10, 15 or 30 seconds, 1, 2, 5, 10, 15 or 30 minutes, hours), as many as fit, labelled as a clock
// reads them ("0:30", "1:00:00", with thousandths where the step is below a second). Every
// label lies inside the axis.
class TimeAxis : public QWidget {
    Q_OBJECT

public:
    struct Tick {
        int x = 0;    // the tick's pixel column
        QString text; // its label
        QRect box;    // where the label stands
    };

    explicit TimeAxis(QWidget* parent = nullptr);

    // `frames` frames of `samplesPerFrame` samples at `samplingRate` Hz, the first of them the info
    // frame (no samples) when `infoFrame`; no frames shows no axis.
    void setStream(std::int64_t frames, int samplesPerFrame, int samplingRate, bool infoFrame);
    double seconds() const { return seconds_; }
    // The seconds between ticks for a width of `width` pixels.
    double tickStep(int width) const;
    // The ticks of an axis `width` pixels wide.
    QList<Tick> ticks(int width) const;

    // Draws the axis `width` pixels wide at (0, top), in `color`: on the widget, and under a
    // graph saved as a picture.
    void draw(QPainter& painter, int top, int width, const QColor& color) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t frames_ = 0;
    double seconds_ = 0;   // of the audio frames
    double infoShare_ = 0; // of the width, the info frame's column at the left
};
