#pragma once

#include "analysis/view/FrameGroups.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// What every graph on the stream's common time axis has (StreamGraph, SpectrogramGraph): the
// frames in groups (FrameGroups) spread over the width, each device pixel column showing the groups
// that fall into it, or one group over several columns where the groups are fewer than the
// columns; the picture drawn into an image of the screen's device pixels, which painting copies;
// the selected frame as a white line one logical pixel wide in the middle of its columns, over
// everything else; a click choosing the first frame of its column; and a tooltip on what lies under
// the mouse. The same frame therefore stands in the same column in every graph.
class FrameGraph : public QWidget {
    Q_OBJECT

public:
    // How frames map to time.
    struct Timing {
        int samplesPerFrame = 0;
        int samplingRate = 0;
        bool infoFrame = false; // frame 0 is the info frame, which holds no audio
    };

    // The frames that a column of the picture shows: `count` frames from `first` on.
    struct Span {
        std::int64_t first = 0;
        std::int64_t count = 0;
    };

    static constexpr QRgb Selected = 0xFFFFFFFF;

    void setSelectedFrame(std::optional<std::int64_t> frame);
    std::optional<std::int64_t> selectedFrame() const { return selected_; }

    // The picture as it is shown, in device pixels (its devicePixelRatio set).
    const QImage& picture();

    // The frames that device pixel column `x` of the picture shows.
    Span framesAt(int deviceX) const;

signals:
    // The user chose `frame` in the graph (click, keys).
    void frameChosen(std::int64_t frame);

protected:
    FrameGraph(QRgb background, QWidget* parent);

    struct GroupRange {
        std::size_t first = 0;
        std::size_t end = 0;
    };
    struct Columns {
        int first = 0;
        int last = 0;
    };

    // Shows the frames of `groups`, none selected; nullptr shows an empty graph.
    void setFrames(std::shared_ptr<const mpeg::FrameGroups> groups, Timing timing);
    const std::shared_ptr<const mpeg::FrameGroups>& groups() const { return groups_; }
    const Timing& timing() const { return timing_; }
    bool hasFrames() const;
    // Whether the graph shows anything of the frames: only then is it drawn and does a click
    // choose a frame.
    virtual bool showsFrames() const { return hasFrames(); }

    // Draws what the graph shows into image(), `width` × `height` device pixels filled with the
    // background; the selected frame's line comes after.
    virtual void draw(int width, int height) = 0;
    QImage& image() { return image_; }
    // The picture is drawn again before it is next shown.
    void redraw();

    // The tooltip for logical pixel `at`, and the area in which it holds: by default the column.
    virtual QString toolTipAt(QPoint at) const = 0;
    virtual QRect toolTipArea(QPoint at) const;

    qreal ratio() const;
    int deviceWidth() const;
    int deviceHeight() const;
    // The device column under logical position `x`, inside the picture.
    int deviceColumnAt(qreal x) const;
    // The groups that device column `deviceX` of a picture `width` columns wide shows, and the
    // device columns that show `frame`.
    GroupRange groupsAt(int deviceX, int width) const;
    Columns deviceColumnsOf(std::int64_t frame, int width) const;
    // A line one logical pixel wide, whole device pixels, over the full height.
    void drawMark(int deviceX, QRgb color);
    // Chooses the first frame that device column `deviceX` shows.
    void chooseColumn(int deviceX);
    // The playing time before `frame`, in seconds.
    double secondsOf(std::int64_t frame) const;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void render();

    QRgb background_;
    std::shared_ptr<const mpeg::FrameGroups> groups_;
    Timing timing_;
    std::optional<std::int64_t> selected_;
    QImage image_;
    bool stale_ = true;
};
