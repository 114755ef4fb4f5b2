// libFuzzer target for what looks inside frames: the Layer III main-data check, the full side
// information and the Layer I and II CRC. Any bytes are walked as a stream: where a header word
// starts a frame, the frame (cut at the end of the input) goes to all three, and the walk moves on
// by its length; elsewhere it moves one byte on and the check forgets its reservoir, as after a
// loss of sync. Each verdict names a granule and channel the frame has, and AddressSanitizer sees
// every read stay inside the input.
#include "analysis/Layer12Crc.h"
#include "analysis/Layer3Granules.h"
#include "analysis/Layer3MainData.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <span>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    mpeg::MainDataCheck mainData;
    std::size_t offset = 0;
    while (offset + mpeg::HeaderSize <= size) {
        const std::optional<mpeg::FrameShape> shape = mpeg::frameShapeOf(mpeg::headerWord(data + offset));
        if (!shape) {
            mainData.reset();
            ++offset;
            continue;
        }
        // Free-format frames run to the end of the input: the longest span the check can be given.
        const std::size_t length =
            shape->length > 0 ? static_cast<std::size_t>(shape->length) : size - offset;
        const std::span<const std::uint8_t> frame = input.subspan(offset, std::min(length, size - offset));

        (void)mpeg::layer12CrcMatches(frame, *shape);
        const std::optional<mpeg::Layer3Granules> granules = mpeg::parseLayer3Granules(frame, *shape);
        check(granules.has_value() ==
              (shape->layer == 3 &&
               frame.size() >= static_cast<std::size_t>(4 + (shape->crc ? 2 : 0) + sideInfoSize(*shape))));
        const mpeg::MainDataCheck::Verdict verdict = mainData.frame(frame, *shape);
        check((verdict.outcome == mpeg::MainDataCheck::Outcome::NotChecked) == !granules);
        if (verdict.outcome == mpeg::MainDataCheck::Outcome::Damaged) {
            check(verdict.damage.granule >= 0 && verdict.damage.granule < granules->granules);
            check(verdict.damage.channel >= 0 && verdict.damage.channel < granules->channels);
            check(!mpeg::mainDataFaultText(verdict.damage.fault).empty());
        }
        offset += std::max<std::size_t>(frame.size(), 1);
    }
    return 0;
}
