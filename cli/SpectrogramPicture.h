#pragma once

#include "analysis/view/Spectrogram.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cli {

// The picture `--spectrogram` writes: the spectrogram's cells in the palette of
// mpeg::Spectrogram::colourOf, frequency up from 0 Hz to half the sampling rate, time to the
// right from the stream's first audio frame, with axes in kHz and seconds, the colour scale in dB
// beside it, and the encoder's lowpass (dashed, cyan) and the measured bandwidth (white) as lines
// across it. Text is drawn in a 5-by-7 pixel font of its own: digits and the few letters of the
// labels.
class SpectrogramPicture {
public:
    struct Lines {
        std::optional<int> lowpassHz;
        std::optional<int> audioHz;
    };

    SpectrogramPicture(const mpeg::Spectrogram& spectrogram, const Lines& lines);

    int width() const { return width_; }
    int height() const { return height_; }
    // 0x00RRGGBB per pixel, row by row from the top.
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }

    // The margins around the plot, in pixels.
    static constexpr int Left = 40, Right = 78, Top = 10, Bottom = 30;

private:
    void set(int x, int y, std::uint32_t colour);
    void text(int x, int y, const char* text, std::uint32_t colour);
    void plot(const mpeg::Spectrogram& spectrogram);
    void axes(const mpeg::Spectrogram& spectrogram);
    void legend();
    void line(int hz, int samplingRate, std::uint32_t colour, bool dashed, const char* label,
              bool labelAbove);

    int plotWidth_;
    int plotHeight_;
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

// The picture as a PNG file's bytes (8-bit RGB, through libpng).
std::vector<std::uint8_t> pngOf(const SpectrogramPicture& picture);

} // namespace cli
