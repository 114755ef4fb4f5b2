// libFuzzer target for what looks inside frames: the Layer III main-data check, the same check
// reading the codes and scale factors for their values and requantising them, the full side
// information and the Layer I and II CRC. Any bytes are walked as a stream: where a header word
// starts a frame, the frame (cut at the end of the input) goes to all three, and the walk moves on
// by its length; elsewhere it moves one byte on and the check forgets its reservoir, as after a
// loss of sync. Each verdict names a granule and channel the frame has, and AddressSanitizer sees
// every read stay inside the input. Reading for values gives every frame the verdict and coded
// lines of the check alone, and a spectrum of finite powers, none above the coded lines. The input's first
// bytes also go to the Huffman lookups, whose code must be the one printed row whose bits begin the input,
// found here row by row.
#include "analysis/format/Layer12Crc.h"
#include "analysis/layer3/Layer3Granules.h"
#include "analysis/layer3/Layer3Huffman.h"
#include "analysis/layer3/Layer3HuffmanTables.h"
#include "analysis/layer3/Layer3MainData.h"
#include "analysis/layer3/Layer3Spectrum.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

using fuzz::check;

namespace {

// Whether the code `bits` (its first bit the most significant) begins with.
bool beginsWith(std::uint64_t bits, std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i)
        if ((bits >> (63 - i) & 1) != (code[i] == '1' ? 1u : 0u))
            return false;
    return true;
}

// The lookups' code for the 64 bits after the first byte, which chooses the table, against the
// printed rows.
void checkLookups(const std::uint8_t* data, std::size_t size) {
    if (size < 9)
        return;
    std::uint64_t bits = 0;
    for (std::size_t byte = 1; byte < 9; ++byte)
        bits = bits << 8 | data[byte];
    const int table = data[0] % 34;
    int matches = 0;
    if (table < 32) {
        const mpeg::layer3::HuffmanCode code = mpeg::layer3::pairCode(table, bits);
        for (const mpeg::layer3::PairCode& row :
             mpeg::layer3::PairTables[static_cast<std::size_t>(table)].codes)
            if (beginsWith(bits, row.bits)) {
                ++matches;
                check(code.length == row.length && code.x == row.x && code.y == row.y);
            }
        check(matches == (mpeg::layer3::PairTables[static_cast<std::size_t>(table)].codes.empty() ? 0 : 1));
        check(matches == 1 || code.length == 0);
        return;
    }
    const mpeg::layer3::HuffmanCode code = mpeg::layer3::quadCode(table - 32, bits);
    for (const mpeg::layer3::QuadCode& row :
         table == 32 ? mpeg::layer3::QuadTableA : mpeg::layer3::QuadTableB)
        if (beginsWith(bits, row.bits)) {
            ++matches;
            check(code.length == row.length && code.x == (row.v << 3 | row.w << 2 | row.x << 1 | row.y));
        }
    check(matches == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkLookups(data, size);
    const std::span<const std::uint8_t> input(data, size);
    mpeg::MainDataCheck mainData;
    mpeg::MainDataCheck withValues;
    mpeg::FrameSpectrum spectrum;
    std::size_t offset = 0;
    while (offset + mpeg::HeaderSize <= size) {
        const std::optional<mpeg::FrameShape> shape = mpeg::frameShapeOf(mpeg::headerWord(data + offset));
        if (!shape) {
            mainData.reset();
            withValues.reset();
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
        const mpeg::MainDataCheck::Verdict read = withValues.frame(frame, *shape, &spectrum);
        check(read.outcome == verdict.outcome && read.damage == verdict.damage &&
              read.codedLines == verdict.codedLines);
        check(read.codedLines >= 0 && read.codedLines <= mpeg::layer3::GranuleLines);
        check((read.outcome == mpeg::MainDataCheck::Outcome::Ok) == (spectrum.granules > 0));
        for (int g = 0; g < spectrum.granules; ++g) {
            const mpeg::GranulePower& power = spectrum.granule[static_cast<std::size_t>(g)];
            check(power.codedLines <= read.codedLines);
            for (std::size_t line = 0; line < power.line.size(); ++line)
                check(power.line[line] >= 0 && !std::isnan(power.line[line]) &&
                      (power.line[line] == 0 || static_cast<int>(line) < power.codedLines));
        }
        if (verdict.outcome == mpeg::MainDataCheck::Outcome::Damaged) {
            check(verdict.damage.granule >= 0 && verdict.damage.granule < granules->granules);
            check(verdict.damage.channel >= 0 && verdict.damage.channel < granules->channels);
            check(!mpeg::mainDataFaultText(verdict.damage.fault).empty());
        }
        offset += std::max<std::size_t>(frame.size(), 1);
    }
    return 0;
}
