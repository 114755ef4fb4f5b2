#include "analysis/format/Layer3SideInfo.h"

#include <algorithm>
#include <array>

namespace mpeg {

namespace {

// The side information, bit by bit:
//
//   MPEG 1                                   MPEG 2 and 2.5 (one granule)
//   main_data_begin        9                 main_data_begin        8
//   private_bits           5 mono, 3 else    private_bits           1 mono, 2 else
//   scfsi                  4 per channel     -
//   per granule (2) and channel:             per channel:
//     part2_3_length      12                   part2_3_length      12
//     ... 47 bits more                         ... 51 bits more
//
// The rest of each granule and channel (big_values 9, global_gain 8, scalefac_compress 4 or 9,
// window_switching_flag 1 and 22 bits of block or region fields, preflag 1 in MPEG 1 only,
// scalefac_scale 1, count1table_select 1) is not needed here.
struct SideInfoLayout {
    int mainDataBeginBits;
    std::array<int, 2> privateBits; // [mono]
    int scfsiBitsPerChannel;
    int granules;
    int granuleChannelBits; // one granule of one channel, part2_3_length first
};
constexpr SideInfoLayout Mpeg1Layout{9, {3, 5}, 4, 2, 59};
constexpr SideInfoLayout LowRateLayout{8, {2, 1}, 0, 1, 63};
// layer3MaxReach in the header says the same.
static_assert((1 << Mpeg1Layout.mainDataBeginBits) - 1 == 511 &&
              (1 << LowRateLayout.mainDataBeginBits) - 1 == 255);
constexpr int Part23LengthBits = 12;

// The whole layout adds up to the side information's size.
constexpr int layoutBits(const SideInfoLayout& layout, bool mono) {
    const int channels = mono ? 1 : 2;
    return layout.mainDataBeginBits + layout.privateBits[mono ? 1 : 0] +
           layout.scfsiBitsPerChannel * channels + layout.granules * channels * layout.granuleChannelBits;
}
static_assert(layoutBits(Mpeg1Layout, false) == 8 * layer3SideInfoBytes(true, false));
static_assert(layoutBits(Mpeg1Layout, true) == 8 * layer3SideInfoBytes(true, true));
static_assert(layoutBits(LowRateLayout, false) == 8 * layer3SideInfoBytes(false, false));
static_assert(layoutBits(LowRateLayout, true) == 8 * layer3SideInfoBytes(false, true));

// `width` bits (at most 16) from bit `at` on, the first bit of `bytes` the most significant: the
// three bytes that hold them, as one number, shifted and masked. Every frame's side information
// is read so: this is on the walk's path. The fields read (main_data_begin, part2_3_length) are
// each followed by more bits of the side information, so the three bytes always lie inside it.
int bitsAt(std::span<const std::uint8_t> bytes, int at, int width) {
    const auto first = static_cast<std::size_t>(at / 8);
    const std::uint32_t window = std::uint32_t{bytes[first]} << 16 | std::uint32_t{bytes[first + 1]} << 8 |
                                 std::uint32_t{bytes[first + 2]};
    const int shift = 24 - at % 8 - width;
    return static_cast<int>(window >> shift & ((1u << width) - 1u));
}

} // namespace

namespace {

// The side information of one layout, its fields at offsets known when compiled: every frame's is
// read on the walk's path, and a frame is a few hundred bytes.
template <const SideInfoLayout& Layout, bool Mono>
Layer3SideInfo readSideInfo(std::span<const std::uint8_t> bits) {
    constexpr int Channels = Mono ? 1 : 2;
    constexpr int FirstGranule =
        Layout.mainDataBeginBits + Layout.privateBits[Mono ? 1 : 0] + Layout.scfsiBitsPerChannel * Channels;
    Layer3SideInfo info;
    info.mainDataBegin = bitsAt(bits, 0, Layout.mainDataBeginBits);
    for (int part = 0; part < Layout.granules * Channels; ++part)
        info.mainDataBits += bitsAt(bits, FirstGranule + part * Layout.granuleChannelBits, Part23LengthBits);
    return info;
}

} // namespace

std::optional<Layer3SideInfo> parseLayer3SideInfo(std::span<const std::uint8_t> frame,
                                                  const FrameShape& shape) {
    if (shape.layer != 3)
        return std::nullopt;
    const std::size_t start = audioDataStart(shape);
    const auto size = static_cast<std::size_t>(sideInfoSize(shape));
    if (frame.size() < start + size)
        return std::nullopt;
    const std::span<const std::uint8_t> bits = frame.subspan(start, size);
    const bool mono = shape.mode == MonoMode;
    if (shape.version == MpegVersion::Mpeg1)
        return mono ? readSideInfo<Mpeg1Layout, true>(bits) : readSideInfo<Mpeg1Layout, false>(bits);
    return mono ? readSideInfo<LowRateLayout, true>(bits) : readSideInfo<LowRateLayout, false>(bits);
}

} // namespace mpeg
