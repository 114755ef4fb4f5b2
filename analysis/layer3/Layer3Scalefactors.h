#pragma once

#include "analysis/layer3/Layer3Bands.h"
#include "analysis/layer3/Layer3Granules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mpeg::layer3 {

// The scale factors of one granule and channel: part 2 of its main data, before the Huffman
// codes. Each one lowers the quantiser's step in its band by a factor of 2^(0.5 or 1 per step,
// by scalefac_scale); the top long band (21) and the top short band (12) have none, and take the
// step of global_gain alone.
struct Scalefactors {
    std::array<std::uint8_t, LongBands> longBand{};                  // long blocks, and the long
                                                                     // bands of mixed blocks
    std::array<std::array<std::uint8_t, 3>, ShortBands> shortBand{}; // [band][window]
    // The pre-emphasis table is added to the long bands: the preflag in MPEG 1, and in MPEG 2 and
    // 2.5 implied by scalefac_compress 500 and above (not for intensity stereo's right channel).
    bool preflag = false;
};

// Where the granule and channel's scale factors stand: the version, and whether it is the right
// channel of intensity stereo (MPEG 2 and 2.5 code its scale factors another way).
struct ScalefactorPlace {
    bool mpeg1 = true;
    int granule = 0;
    int channel = 0;
    bool intensityRight = false;
};

// The bits the scale factors take (MPEG 1: slen1 and slen2 from scalefac_compress, less the bands
// that the second granule takes over from the first by scfsi; MPEG 2 and 2.5: four groups of
// bands, nr_of_sfb and slen by how scalefac_compress is split).
int scalefactorBits(const Layer3Granules& info, const ScalefactorPlace& place);

// Reads them from bit `position` of `data` (at least scalefactorBits() of them there). `first` is
// the same channel's scale factors of the first granule, which MPEG 1's second granule takes over
// where scfsi says.
Scalefactors readScalefactors(std::span<const std::uint8_t> data, std::size_t position,
                              const Layer3Granules& info, const ScalefactorPlace& place,
                              const Scalefactors& first);

// The pre-emphasis of the long bands, in scale factor steps (ISO/IEC 11172-3 table B.6).
inline constexpr std::array<std::uint8_t, LongBands> Pretab{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

} // namespace mpeg::layer3
