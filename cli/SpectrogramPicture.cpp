/*
 * Draws a spectrogram as an RGB picture in memory and encodes it as PNG. The constructor does all
 * the drawing: the levels, the axes with their labels, the colour scale, and last the marker
 * lines, which therefore lie on top of the plot. Everything goes through set(), which clips at the
 * picture's edge, and the labels use a small built-in font. pngOf() then reads the finished pixels
 * and hands them to libpng row by row, collecting the encoded bytes in a vector.
 */
#include "cli/SpectrogramPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <png.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

namespace {

// A 5-by-7 pixel font: each glyph seven rows of five bits, the leftmost pixel the highest bit.
struct Glyph {
    char character;
    // cppcheck-suppress unusedStructMember ; read through the glyph that find_if finds
    std::array<std::uint8_t, 7> rows;
};
// Holds the digits, point, minus and the letters of the labels drawn below: "kHz", "s", "dB",
// "lowpass" and "audio". A label with another letter needs its glyph added and the array's size
// raised.
constexpr std::array<Glyph, 25> Font{{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}}, {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}}, {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
}};
constexpr int GlyphWidth = 6; // five pixels and a space
constexpr int GlyphHeight = 7;

// Colours are 0xRRGGBB, the layout that pngOf() takes apart.
constexpr std::uint32_t Background = 0x000000, AxisColour = 0xC0C0C0, LowpassColour = 0x00E0FF,
                        AudioColour = 0xFFFFFF, NoLevelColour = 0x202020;

// The space after the last glyph is not counted: "kHz" is 3 * 6 - 1 = 17 pixels wide.
int textWidth(std::string_view text) {
    return static_cast<int>(text.size()) * GlyphWidth - 1;
}

// A step of the axis that puts a tick every 40 pixels or more: 1, 2 or 5 times a power of ten.
double tickStep(double span, int pixels) {
    // The smallest step that keeps ticks 40 pixels apart. For 240 seconds on 800 pixels it is 12;
    // the power is then 10, the factor 1 gives too little, and 2 gives a step of 20.
    const double least = span * 40.0 / std::max(1, pixels);
    // The lower bound keeps the logarithm finite when the span is 0.
    const double power = std::pow(10.0, std::floor(std::log10(std::max(least, 1e-9))));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= least)
            return factor * power;
    // Reached when rounding leaves even ten times the power just below the least step.
    return 10 * power;
}

std::string number(double value, double step) {
    std::array<char, 32> text{};
    // Steps below 1 need a decimal to tell neighbouring ticks apart: a step of 0.5 gives "1.5", a
    // step of 5 gives "15".
    std::snprintf(text.data(), text.size(), step < 1 ? "%.1f" : "%.0f", value);
    return text.data();
}

} // namespace

SpectrogramPicture::SpectrogramPicture(const mpeg::Spectrogram& spectrogram, const Lines& lines)
    : plotWidth_(spectrogram.columns())
    , plotHeight_(spectrogram.rows())
    , width_(Left + plotWidth_ + Right)
    , height_(Top + plotHeight_ + Bottom)
    , pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Background) {
    plot(spectrogram);
    axes(spectrogram);
    legend();
    // Without a sampling rate a frequency has no place on the axis, and line() would divide by
    // zero.
    if (spectrogram.samplingRate() > 0) {
        if (lines.lowpassHz)
            line(*lines.lowpassHz, spectrogram.samplingRate(), LowpassColour, true, "lowpass", true);
        if (lines.audioHz)
            line(*lines.audioHz, spectrogram.samplingRate(), AudioColour, false, "audio", false);
    }
}

void SpectrogramPicture::set(int x, int y, std::uint32_t colour) {
    // Labels and ticks may reach past the edge and are cut there. Without the test on x, a pixel
    // too far right would land at the start of the next row.
    if (x >= 0 && x < width_ && y >= 0 && y < height_)
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)] = colour;
}

void SpectrogramPicture::text(int x, int y, const char* text, std::uint32_t colour) {
    for (const char* c = text; *c != '\0'; ++c, x += GlyphWidth) {
        const auto glyph =
            std::find_if(Font.begin(), Font.end(), [c](const Glyph& g) { return g.character == *c; });
        // A character without a glyph leaves a gap, because the loop header still advances x.
        if (glyph == Font.end())
            continue;
        // Column 0 tests bit 4 and column 4 tests bit 0. Pixels whose bit is clear are left alone,
        // so text has no box behind it.
        for (int row = 0; row < GlyphHeight; ++row)
            for (int column = 0; column < 5; ++column)
                if ((glyph->rows[static_cast<std::size_t>(row)] >> (4 - column) & 1) != 0)
                    set(x + column, y + row, colour);
    }
}

void SpectrogramPicture::plot(const mpeg::Spectrogram& spectrogram) {
    const std::vector<float> levels = spectrogram.levels();
    for (int row = 0; row < plotHeight_; ++row) {
        // Row 0 belongs at the bottom, where the frequency axis starts, while y grows downwards:
        // in a plot of 256 rows, row 0 goes to Top + 255 and row 255 to Top.
        const int y = Top + plotHeight_ - 1 - row;
        for (int column = 0; column < plotWidth_; ++column) {
            const float level = levels[static_cast<std::size_t>(row) * static_cast<std::size_t>(plotWidth_) +
                                       static_cast<std::size_t>(column)];
            set(Left + column, y,
                level == mpeg::Spectrogram::NoLevel ? NoLevelColour : mpeg::Spectrogram::colourOf(level));
        }
    }
}

void SpectrogramPicture::axes(const mpeg::Spectrogram& spectrogram) {
    // The axes run along the row just below the plot and the column just left of it, so they cover
    // none of its pixels.
    const int bottom = Top + plotHeight_;
    for (int x = Left - 1; x <= Left + plotWidth_; ++x)
        set(x, bottom, AxisColour);
    for (int y = Top; y <= bottom; ++y)
        set(Left - 1, y, AxisColour);
    // Time in seconds under the plot.
    const double seconds = spectrogram.seconds();
    if (seconds > 0) {
        const double step = tickStep(seconds, plotWidth_);
        // Each position is computed from the tick's number, so rounding errors do not add up. The
        // small tolerance keeps a last tick that falls on the end of the span.
        for (int tick = 0; tick * step <= seconds + 1e-9; ++tick) {
            const double at = tick * step;
            const int x = Left + static_cast<int>(std::lround(at / seconds * plotWidth_));
            for (int y = bottom; y < bottom + 4; ++y)
                set(x, y, AxisColour);
            const std::string label = number(at, step);
            // A label that would reach past the plot into the scale's is left out.
            if (x + textWidth(label) / 2 <= Left + plotWidth_ + 4)
                text(x - textWidth(label) / 2, bottom + 6, label.c_str(), AxisColour);
        }
        text(Left + plotWidth_ - textWidth("s"), bottom + 17, "s", AxisColour);
    }
    // Frequency in kHz left of it.
    const double nyquistKhz = spectrogram.samplingRate() / 2000.0;
    if (nyquistKhz > 0) {
        const double step = tickStep(nyquistKhz, plotHeight_);
        for (int tick = 0; tick * step <= nyquistKhz + 1e-9; ++tick) {
            const double at = tick * step;
            // At 22.05 kHz on 256 rows the step is 5, and the tick for 20 kHz stands lround(20 /
            // 22.05 * 256) = 232 pixels above the axis.
            const int y = bottom - static_cast<int>(std::lround(at / nyquistKhz * plotHeight_));
            for (int x = Left - 5; x < Left - 1; ++x)
                set(x, y, AxisColour);
            const std::string label = number(at, step);
            // Right-aligned, so the labels end at the same distance from the ticks whatever their
            // length, and centred on the tick's row.
            text(Left - 7 - textWidth(label), y - GlyphHeight / 2, label.c_str(), AxisColour);
        }
        text(2, Top, "kHz", AxisColour);
    }
}

void SpectrogramPicture::legend() {
    // The colour scale, top to bottom from TopDb to FloorDb, with a label every 20 dB.
    const int x = Left + plotWidth_ + 10;
    const int barWidth = 12;
    const double top = mpeg::Spectrogram::TopDb;
    const double floor = mpeg::Spectrogram::FloorDb;
    for (int y = 0; y < plotHeight_; ++y) {
        // Runs evenly from TopDb in the first row to FloorDb in the last, with the same colourOf()
        // as the plot, so a colour can be read off directly. The max() avoids a division by zero
        // for a plot one row high.
        const double level = top - (top - floor) * y / std::max(1, plotHeight_ - 1);
        for (int dx = 0; dx < barWidth; ++dx)
            set(x + dx, Top + y, mpeg::Spectrogram::colourOf(static_cast<float>(level)));
    }
    for (int step = 0; top - 20.0 * step >= floor - 1e-9; ++step) {
        const double level = top - 20.0 * step;
        // Uses the same plotHeight_ - 1 intervals as the bar, so that each mark meets the row of
        // its level.
        const int y = Top + static_cast<int>(std::lround((top - level) / (top - floor) * (plotHeight_ - 1)));
        set(x + barWidth, y, AxisColour);
        set(x + barWidth + 1, y, AxisColour);
        const std::string label = number(level, 1);
        text(x + barWidth + 4, y - GlyphHeight / 2, label.c_str(), AxisColour);
    }
    text(x, Top + plotHeight_ + 6, "dB", AxisColour);
}

void SpectrogramPicture::line(int hz, int samplingRate, std::uint32_t colour, bool dashed, const char* label,
                              bool labelAbove) {
    const double share = hz / (samplingRate / 2.0);
    // A frequency of 0 or less, or above half the sampling rate, has no row in the plot and is not
    // drawn.
    if (share <= 0 || share > 1)
        return;
    // For 16000 Hz at a rate of 44100 the share is about 0.726; on 256 rows that is 185 rows above
    // the lowest, so y is Top + 70.
    const int y = Top + plotHeight_ - 1 - static_cast<int>(std::lround(share * (plotHeight_ - 1)));
    for (int x = 0; x < plotWidth_; ++x)
        if (!dashed || x % 8 < 5)
            set(Left + x, y, colour);
    // The lowpass's label above its line, the bandwidth's below: the two lines may stand close.
    text(Left + plotWidth_ - textWidth(label) - 2, labelAbove ? y - GlyphHeight - 2 : y + 3, label, colour);
}

std::vector<std::uint8_t> pngOf(const SpectrogramPicture& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Either pointer may be null here; libpng frees what was created.
        png_destroy_write_struct(&png, &info);
        throw std::bad_alloc();
    }
    // Both vectors must be constructed before setjmp: in C++ a longjmp must not skip the
    // destructor of an object made after it.
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width()) * 3);
    // libpng reports its failures by longjmp: nothing here needs unwinding when it does.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the picture");
    }
    // The encoder's output is appended to bytes, reached through the pointer given here. No flush
    // function is needed for memory.
    png_set_write_fn(
        png, &bytes,
        [](png_structp writer, png_bytep data, png_size_t length) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(writer));
            out->insert(out->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
                 static_cast<png_uint_32>(picture.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fast compression: a batch of thousands of files waits for it, and the picture is small.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    const std::vector<std::uint32_t>& pixels = picture.pixels();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t colour =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width()) +
                       static_cast<std::size_t>(x)];
            // The light blue 0x00E0FF becomes the three bytes 0x00, 0xE0 and 0xFF, in the order an
            // RGB row needs.
            row[3 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(colour >> 16);
            row[3 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(colour >> 8);
            row[3 * static_cast<std::size_t>(x) + 2] = static_cast<std::uint8_t>(colour);
        }
        // The row buffer can be filled again after this call. libpng expects exactly as many rows
        // as the header announced.
        png_write_row(png, row.data());
    }
    // Writes out the remaining data and the closing chunk; bytes holds a complete PNG from here
    // on.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace cli
