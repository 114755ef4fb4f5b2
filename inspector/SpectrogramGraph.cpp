#include "inspector/SpectrogramGraph.h"

#include "analysis/report/ReportText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// "0:03,134", or "1:02:03,456" from an hour on, as the graphs' tooltips write times.
QString timeText(double seconds) {
    return QString::fromStdString(mpeg::clockText(seconds, true));
}

QString decimal(double value, int decimals) {
    return QString::number(value, 'f', decimals)
        .replace(QLatin1Char('.'), QLatin1Char(','))
        .replace(QLatin1Char('-'), QChar(0x2212));
}

} // namespace

SpectrogramGraph::SpectrogramGraph(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SpectrogramGraph::setSpectrogram(std::shared_ptr<const mpeg::Spectrogram> spectrogram,
                                      std::shared_ptr<const mpeg::FrameGroups> groups, bool infoFrame,
                                      const Lines& lines) {
    spectrogram_ = std::move(spectrogram);
    groups_ = std::move(groups);
    infoFrame_ = infoFrame;
    lines_ = lines;
    selected_.reset();
    // MPEG 1 frames hold two granules, MPEG 2 and 2.5 frames one.
    const std::int64_t audioFrames = groups_ ? groups_->frames() - (infoFrame_ ? 1 : 0) : 0;
    granulesPerFrame_ =
        spectrogram_ && audioFrames > 0
            ? static_cast<int>(std::clamp<std::int64_t>(spectrogram_->granules() / audioFrames, 1, 2))
            : 2;
    stale_ = true;
    update();
}

bool SpectrogramGraph::hasSpectrogram() const {
    return spectrogram_ && groups_ && spectrogram_->granules() > 0 && groups_->frames() > 0;
}

void SpectrogramGraph::setSelectedFrame(std::optional<std::int64_t> frame) {
    if (frame == selected_)
        return;
    selected_ = frame;
    stale_ = true;
    update();
}

qreal SpectrogramGraph::ratio() const {
    return devicePixelRatioF();
}

int SpectrogramGraph::deviceWidth() const {
    return std::max(qRound(width() * ratio()), 1);
}

int SpectrogramGraph::deviceHeight() const {
    return std::max(qRound(height() * ratio()), 1);
}

const QImage& SpectrogramGraph::picture() {
    if (stale_ || image_.width() != deviceWidth() || image_.height() != deviceHeight() ||
        image_.devicePixelRatio() != ratio())
        render();
    return image_;
}

// The frames of device column `deviceX`, as the graphs' column there shows them: its groups of
// frames (StreamGraph::groupsAt).
SpectrogramGraph::FrameRange SpectrogramGraph::framesAt(int deviceX, int width) const {
    const auto count = static_cast<std::int64_t>(groups_->groups().size());
    const std::int64_t first = std::int64_t{deviceX} * count / width;
    const std::int64_t end = std::min(std::max(std::int64_t{deviceX + 1} * count / width, first + 1), count);
    const auto last = static_cast<std::size_t>(end - 1);
    return {groups_->firstFrame(static_cast<std::size_t>(first)),
            groups_->firstFrame(last) + groups_->frameCount(last)};
}

std::int64_t SpectrogramGraph::granuleOf(std::int64_t frame) const {
    // The info frame holds no granules: the audio begins with the frame after it.
    const std::int64_t audio = infoFrame_ ? std::max<std::int64_t>(frame - 1, 0) : frame;
    return audio * granulesPerFrame_;
}

int SpectrogramGraph::deviceColumnOf(std::int64_t frame, int width) const {
    const auto count = static_cast<std::int64_t>(groups_->groups().size());
    const auto group = static_cast<std::int64_t>(groups_->groupOf(frame));
    const auto last = static_cast<int>(((group + 1) * width - 1) / count);
    const auto first = static_cast<int>((group * width + count - 1) / count);
    return (std::min(first, last) + last) / 2;
}

// The level the picture shows in device row `y` of `height`: the loudest of the spectrogram's rows
// that the pixel row spans (a tone in one of them shows at any height of the graph).
float SpectrogramGraph::levelAt(const std::vector<float>& levels, int y, int height) const {
    const int rows = spectrogram_->rows();
    const int first = std::min(rows - 1, (height - 1 - y) * rows / height);
    const int end = std::clamp((height - y) * rows / height, first + 1, rows);
    return *std::max_element(levels.begin() + first, levels.begin() + end);
}

int SpectrogramGraph::deviceRowOf(int hz) const {
    const int height = deviceHeight();
    const int rate = spectrogram_ ? spectrogram_->samplingRate() : 0;
    if (rate <= 0)
        return height - 1;
    const double share = std::clamp(hz / (rate / 2.0), 0.0, 1.0);
    return height - 1 - static_cast<int>(std::lround(share * (height - 1)));
}

void SpectrogramGraph::render() {
    const qreal r = ratio();
    const int width = deviceWidth();
    const int height = deviceHeight();
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.setDevicePixelRatio(r);
    image_.fill(NoLevelColor);
    stale_ = false;
    if (!hasSpectrogram())
        return;
    std::vector<float> levels;
    for (int x = 0; x < width; ++x) {
        const FrameRange frames = framesAt(x, width);
        if (!spectrogram_->levelsOf(granuleOf(frames.first), granuleOf(frames.end), levels))
            continue;
        for (int y = 0; y < height; ++y)
            reinterpret_cast<QRgb*>(image_.scanLine(y))[x] =
                0xFF000000u | mpeg::Spectrogram::colourOf(levelAt(levels, y, height));
    }
    if (lines_.lowpassHz)
        drawLine(*lines_.lowpassHz, LowpassColor, true);
    if (lines_.audioHz)
        drawLine(*lines_.audioHz, AudioColor, false);
    QPainter painter(&image_);
    painter.setPen(QColor::fromRgb(0xFFC0C0C0));
    // kHz marks at the left edge, as close as their labels leave room for: every 2, 5 or 10 kHz.
    const double nyquistKhz = spectrogram_->samplingRate() / 2000.0;
    const double pixelsPerKhz = (height / r) / nyquistKhz;
    int step = 2;
    for (const int candidate : {2, 5, 10, 20}) {
        step = candidate;
        if (candidate * pixelsPerKhz >= painter.fontMetrics().height() + 2)
            break;
    }
    for (int khz = step; khz < nyquistKhz; khz += step) {
        const double y = deviceRowOf(khz * 1000) / r;
        painter.drawLine(QPointF(0, y), QPointF(4, y));
        painter.drawText(QPointF(6, y + painter.fontMetrics().ascent() / 2.0 - 1),
                         QStringLiteral("%1 kHz").arg(khz));
    }
    painter.end();
    if (selected_ && *selected_ >= 0 && *selected_ < groups_->frames()) {
        const int from = std::clamp(deviceColumnOf(*selected_, width), 0, width - 1);
        const int to = std::min(from + std::max(qRound(r), 1), width);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            std::fill(line + from, line + to, SelectedColor);
        }
    }
}

void SpectrogramGraph::drawLine(int hz, QRgb color, bool dashed) {
    const int y = deviceRowOf(hz);
    const int thickness = std::max(qRound(ratio()), 1);
    const int dash = std::max(qRound(8 * ratio()), 2);
    for (int dy = 0; dy < thickness && y + dy < image_.height(); ++dy) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y + dy));
        for (int x = 0; x < image_.width(); ++x)
            if (!dashed || x % dash < dash * 5 / 8)
                line[x] = color;
    }
}

QString SpectrogramGraph::describe(int x, int y) const {
    if (!hasSpectrogram())
        return QStringLiteral("Kein Spektrogramm");
    const int width = deviceWidth();
    const int height = deviceHeight();
    const int deviceX = std::clamp(static_cast<int>(std::floor(x * ratio())), 0, width - 1);
    const int deviceY = std::clamp(static_cast<int>(std::floor(y * ratio())), 0, height - 1);
    const FrameRange frames = framesAt(deviceX, width);
    std::vector<float> levels;
    const bool measured = spectrogram_->levelsOf(granuleOf(frames.first), granuleOf(frames.end), levels);
    // The frequency at the middle of the device row, the level the picture shows there.
    const double hz = (height - 1 - deviceY + 0.5) / height * spectrogram_->samplingRate() / 2.0;
    const double seconds = static_cast<double>(granuleOf(frames.first)) * 576 / spectrogram_->samplingRate();
    QString text = QStringLiteral("%1, %2 kHz: ").arg(timeText(seconds), decimal(hz / 1000.0, 1));
    const float level = levelAt(levels, deviceY, height);
    if (!measured)
        text += QStringLiteral("nicht gemessen (keine lesbaren Main-Data)");
    else if (level < mpeg::Spectrogram::FloorDb)
        text += QStringLiteral("unter %1 dB").arg(decimal(mpeg::Spectrogram::FloorDb, 0));
    else
        text += QStringLiteral("%1 dB").arg(decimal(level, 0));
    return text;
}

bool SpectrogramGraph::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPoint at = help->pos();
        QToolTip::showText(help->globalPos(), describe(at.x(), at.y()), this, QRect(at.x(), at.y(), 1, 1));
        return true;
    }
    return QWidget::event(event);
}

void SpectrogramGraph::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture());
}

void SpectrogramGraph::resizeEvent(QResizeEvent* event) {
    stale_ = true;
    QWidget::resizeEvent(event);
}

void SpectrogramGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && hasSpectrogram()) {
        const int width = deviceWidth();
        const int x = std::clamp(static_cast<int>(std::floor(event->position().x() * ratio())), 0, width - 1);
        emit frameChosen(framesAt(x, width).first);
    }
    QWidget::mousePressEvent(event);
}
