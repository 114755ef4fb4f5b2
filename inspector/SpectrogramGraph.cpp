/*
 * Paints a spectrogram into the picture of the base class and puts the cell under the mouse into
 * words. Both ways run alike: a device column gives its frames (framesAt), these give a range of
 * granules (granuleOf), and a pixel row takes its level from them (levelAt), so the tooltip names
 * the level that is painted. deviceRowOf goes the other way, from a frequency to a row, for the
 * lines and the kHz marks. setSpectrogram settles how many granules a frame counts for, on which
 * the whole time axis rests.
 */
#include "inspector/SpectrogramGraph.h"

#include "analysis/report/ReportText.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// "0:03,134", or "1:02:03,456" from an hour on, as the graphs' tooltips write times.
QString timeText(double seconds) {
    return QString::fromStdString(mpeg::clockText(seconds, true));
}

// Writes a number the German way, with a decimal comma and a true minus sign: -12.34 with one
// decimal becomes "−12,3".
QString decimal(double value, int decimals) {
    return QString::number(value, 'f', decimals)
        .replace(QLatin1Char('.'), QLatin1Char(','))
        .replace(QLatin1Char('-'), QChar(0x2212));
}

} // namespace

SpectrogramGraph::SpectrogramGraph(QWidget* parent)
    : FrameGraph(NoLevelColor, parent) {}

void SpectrogramGraph::setSpectrogram(std::shared_ptr<const mpeg::Spectrogram> spectrogram,
                                      std::shared_ptr<const mpeg::FrameGroups> groups, Timing timing,
                                      const Lines& lines) {
    spectrogram_ = std::move(spectrogram);
    lines_ = lines;
    // MPEG 1 frames hold two granules, MPEG 2 and 2.5 frames one.
    const std::int64_t audioFrames = groups ? groups->frames() - (timing.infoFrame ? 1 : 0) : 0;
    // The info frame has to be left out of the count: 2000 granules over 1001 frames, one of them
    // the info frame, give 2000 / 1000 = 2, while 2000 / 1001 would round down to 1 and stretch
    // the picture to double its length. Without a spectrogram or audio frames it is 2.
    granulesPerFrame_ =
        spectrogram_ && audioFrames > 0
            ? static_cast<int>(std::clamp<std::int64_t>(spectrogram_->granules() / audioFrames, 1, 2))
            : 2;
    // Comes last: showsFrames() and draw() read the members set above, and the groups, moved away
    // here, were still needed for the count.
    setFrames(std::move(groups), timing);
}

bool SpectrogramGraph::hasSpectrogram() const {
    return spectrogram_ && hasFrames() && spectrogram_->granules() > 0;
}

// With an info frame, frames 0 and 1 both begin at granule 0, so a column of the info frame alone
// spans an empty range; at two granules a frame, frame 5 begins at 8.
std::int64_t SpectrogramGraph::granuleOf(std::int64_t frame) const {
    // The info frame holds no granules: the audio begins with the frame after it.
    const std::int64_t audio = timing().infoFrame ? std::max<std::int64_t>(frame - 1, 0) : frame;
    return audio * granulesPerFrame_;
}

// The level the picture shows in device row `y` of `height`: the loudest of the spectrogram's rows
// that the pixel row spans (a tone in one of them shows at any height of the graph).
float SpectrogramGraph::levelAt(const std::vector<float>& levels, int y, int height) const {
    // Pixel rows count from the top, frequencies from the bottom. With 576 rows on 200 pixels, the
    // lowest pixel row (y = 199) spans rows 0 and 1, the top one 573 to 575. On a picture higher
    // than the spectrogram has rows, the clamp keeps one row in the span, which would otherwise be
    // empty.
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
    // At 44100 Hz and 201 rows, 11025 Hz is a share of 0.5 and lands on row 100. Frequencies above
    // half the sampling rate stay on the top row.
    const double share = std::clamp(hz / (rate / 2.0), 0.0, 1.0);
    return height - 1 - static_cast<int>(std::lround(share * (height - 1)));
}

void SpectrogramGraph::draw(int width, int height) {
    const qreal r = ratio();
    QImage& picture = image();
    std::vector<float> levels;
    for (int x = 0; x < width; ++x) {
        const Span frames = framesAt(x);
        // A column without levels is skipped and keeps the colour the picture already has there.
        if (!spectrogram_->levelsOf(granuleOf(frames.first), granuleOf(frames.first + frames.count), levels))
            continue;
        for (int y = 0; y < height; ++y)
            reinterpret_cast<QRgb*>(picture.scanLine(y))[x] =
                0xFF000000u | mpeg::Spectrogram::colourOf(levelAt(levels, y, height));
    }
    // Drawn over the levels, the unbroken line second: where both fall on one row, it covers the
    // dashes.
    if (lines_.lowpassHz)
        drawLine(*lines_.lowpassHz, LowpassColor, true);
    if (lines_.audioHz)
        drawLine(*lines_.audioHz, AudioColor, false);
    QPainter painter(&picture);
    painter.setPen(QColor::fromRgb(0xFFC0C0C0));
    // kHz marks at the left edge, as close as their labels leave room for: every 2, 5 or 10 kHz.
    const double nyquistKhz = spectrogram_->samplingRate() / 2000.0;
    // The picture counts in device pixels, the painter's coordinates and font in logical ones,
    // hence the divisions by r. At 44100 Hz, 200 logical pixels give about 9 per kHz: labels that
    // need 17 fit every 2 kHz (18). If no step fits, 20 stays.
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
        // Text is placed by its baseline, so half the ascent is added to centre the label on its
        // mark.
        painter.drawText(QPointF(6, y + painter.fontMetrics().ascent() / 2.0 - 1),
                         QStringLiteral("%1 kHz").arg(khz));
    }
}

void SpectrogramGraph::drawLine(int hz, QRgb color, bool dashed) {
    QImage& picture = image();
    const int y = deviceRowOf(hz);
    const int thickness = std::max(qRound(ratio()), 1);
    // The lengths grow with the pixel ratio: at 1 a dash is 5 pixels and its gap 3, at 2 they are
    // 10 and 6.
    const int dash = std::max(qRound(8 * ratio()), 2);
    for (int dy = 0; dy < thickness && y + dy < picture.height(); ++dy) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y + dy));
        for (int x = 0; x < picture.width(); ++x)
            if (!dashed || x % dash < dash * 5 / 8)
                line[x] = color;
    }
}

QString SpectrogramGraph::describe(int x, int y) const {
    if (!hasSpectrogram())
        return QStringLiteral("Kein Spektrogramm");
    const int height = deviceHeight();
    const int deviceY = std::clamp(static_cast<int>(std::floor(y * ratio())), 0, height - 1);
    const Span frames = framesAt(deviceColumnAt(x));
    std::vector<float> levels;
    const bool measured =
        spectrogram_->levelsOf(granuleOf(frames.first), granuleOf(frames.first + frames.count), levels);
    // The frequency at the middle of the device row, the level the picture shows there.
    const double hz = (height - 1 - deviceY + 0.5) / height * spectrogram_->samplingRate() / 2.0;
    // A granule is 576 samples, so granule 100 at 44100 Hz begins at about 1.306 s; the time named
    // is the start of the column's first frame.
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
