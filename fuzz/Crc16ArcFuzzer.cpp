// libFuzzer target: crc16Arc, and every path of it that this processor runs, agrees with the
// register taken one bit at a time on the whole input, from preset 0 and from another, and on
// the input cut in two with the register carried across. Bytes of the input choose the cut and
// the preset; each piece is copied into an allocation of its own size, so that a read past either
// end is outside it.
#include "analysis/checksum/Crc16Arc.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace {

// x^16 + x^15 + x^2 + 1 with its bits reversed, for a register that shifts towards bit 0.
constexpr std::uint16_t ReflectedGenerator = 0xA001;

std::uint16_t bitByBit(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>(crc >> 1 ^ ReflectedGenerator)
                                  : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint16_t crcAlong(std::optional<mpeg::Crc16ArcPath> path, std::span<const std::uint8_t> bytes,
                       std::uint16_t crc) {
    return path ? mpeg::crc16ArcAlong(*path, bytes, crc) : mpeg::crc16Arc(bytes, crc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const std::size_t cut = size == 0 ? 0 : (std::size_t{data[0]} << 8 | data[size - 1]) % (size + 1);
    const auto preset = static_cast<std::uint16_t>(size < 3 ? 0xFFFF : data[1] | data[2] << 8);
    const std::vector<std::uint8_t> first(data, data + cut);
    const std::vector<std::uint8_t> second(data + cut, data + size);
    const std::uint16_t fromZero = bitByBit(input, 0);
    const std::uint16_t fromPreset = bitByBit(input, preset);

    const std::optional<mpeg::Crc16ArcPath> paths[] = {
        std::nullopt, mpeg::Crc16ArcPath::Portable, mpeg::Crc16ArcPath::Pclmul, mpeg::Crc16ArcPath::Vpclmul};
    for (const auto& path : paths) {
        if (path && !mpeg::crc16ArcRuns(*path))
            continue;
        fuzz::check(crcAlong(path, input, 0) == fromZero);
        fuzz::check(crcAlong(path, input, preset) == fromPreset);
        fuzz::check(crcAlong(path, second, crcAlong(path, first, preset)) == fromPreset);
    }
    return 0;
}
