#pragma once

#include "analysis/format/FrameShape.h"
#include "analysis/layer3/Layer3Granules.h"
#include "analysis/wording/Wording.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mpeg {

struct FrameSpectrum;

// What makes the main data of one granule and channel impossible to decode as its side
// information describes it. A bit pattern that is no code of its table is not among them: every
// Layer III table fills its code space (Layer3HuffmanTables.h), so a wrong bit shows as codes that
// end elsewhere than part2_3_length. Nor is any ending of the count1 codes after the pairs: they
// run on until part2_3_length is used up, so they end on it, cross it inside their last code
// (which encoders write and decoders drop), or reach the granule's last line first, after which
// encoders leave stuffing.
enum class MainDataFault : std::uint8_t {
    BigValuesOverflow,   // big_values above 288 pairs: more than the granule's 576 lines
    ForbiddenBlockType,  // window switching with block type 0 (normal blocks need no switching)
    RegionPastEnd,       // region0_count + region1_count name a band beyond the last
    ForbiddenTable,      // table 4 or 14, which do not exist, for a region that holds pairs
    ScalefactorsPastEnd, // the scale factors alone take more bits than part2_3_length
    BigValuesPastEnd,    // a big_values code, its linbits or sign runs past part2_3_length
    MainDataPastFrame,   // part2_3_length reaches past the last main-data byte of the frame
};

// What failed, in both languages, without a full stop; and the English alone.
const Wording& mainDataFaultWording(MainDataFault fault);
std::string_view mainDataFaultText(MainDataFault fault);
// Every fault's wording, in the order of MainDataFault.
std::span<const Wording> mainDataFaultWordings();

struct FrameDamage {
    int granule = 0; // 0 or 1 (MPEG 1), 0 (MPEG 2 and 2.5)
    int channel = 0;
    MainDataFault fault = MainDataFault::BigValuesOverflow;

    friend bool operator==(const FrameDamage&, const FrameDamage&) = default;
};

// What a look inside one frame found, as a frame's record keeps it.
enum class DamageState : std::uint8_t {
    NotChecked, // nothing looked inside, a frame of Layer I or II, the info frame, or main data
                // that begins in bytes the check does not hold (see MainDataCheck::Outcome)
    Intact,
    Damaged,
};

// Decodes the main data of Layer III frames as far as it can be read without dequantising:
// scale factors and Huffman codes, granule by granule and channel by channel, to find frames
// whose audio data a decoder cannot read as their side information says (bit errors, splices,
// truncation). Main data starts main_data_begin bytes before the frame's own main data, in the
// main-data bytes of the frames before it (headers and side information are not part of it), so
// the check is fed the frames of one stream in order and keeps the last 511 main-data bytes, as
// far as main_data_begin can reach.
//
// Each call does a bounded amount of work: at most 4 granule-channels of 576 lines, each code one
// lookup or two, whatever the frame holds; it allocates nothing.
class MainDataCheck {
public:
    enum class Outcome : std::uint8_t {
        Ok,           // every granule and channel decodes to its part2_3_length
        Damaged,      // see damage
        NotAvailable, // main_data_begin reaches back before the first byte held (stream start,
                      // after reset(), or a reservoir that the frames before did not leave)
        NotChecked,   // not Layer III, or the frame ends inside its side information
    };
    struct Verdict {
        Outcome outcome = Outcome::NotChecked;
        FrameDamage damage; // for Damaged: the first granule and channel that fails
        // For Ok: the frame's coded bandwidth, 1 + its highest line whose value is not 0 over its
        // granules and channels, on the long-block grid (Layer3Spectrum.h); 0 when it codes none.
        // Without reading the values, to the pair: where no count1 quadruple follows the pairs,
        // the end of the last pair, whose second value may be 0.
        int codedLines = 0;
    };

    // The next frame of the stream: `frame` begins with its header and ends where the next frame
    // begins (for a frame of known length, the bytes after shape.length are not looked at). With
    // `spectrum`, the codes are read for their values too, and a frame that is Ok leaves the
    // requantised lines of its granules there (Layer3Spectrum.h); any other leaves no granule.
    // Without `codedLines` (and without `spectrum`) the count1 codes, which no way of ending makes
    // damage, are not read, and the verdict's codedLines is 0.
    Verdict frame(std::span<const std::uint8_t> frame, const FrameShape& shape,
                  FrameSpectrum* spectrum = nullptr, bool codedLines = true);

    MainDataCheck();

    // Forgets the main data held, for a new stream or after a loss of sync.
    void reset() { held_ = 0; }

private:
    // The main data of the frames so far, up to end_; the frame's own is added after it, and the
    // last held_ bytes before it (at most 511, as far as main_data_begin reaches) move to the
    // start when it does not fit. Taken once: a frame allocates nothing.
    std::vector<std::uint8_t> buffer_;
    std::size_t end_ = 0;
    std::size_t held_ = 0;
};

} // namespace mpeg
