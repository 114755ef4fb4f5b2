// CRC-16/ARC along each path over spans the size of frames (417 bytes: MPEG 1 Layer III at
// 128 kbit/s and 44.1 kHz; 1044: 320 kbit/s) and of 1 MiB. The frame spans follow each other
// through 16 KiB that stay in the first-level cache, the register carried from one to the next
// as the stream check carries it. GB are 10^9 bytes.

#include "analysis/checksum/Crc16Arc.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace {

using mpeg::Crc16ArcPath;

constexpr std::size_t CachedBytes = 16 * 1024;

std::vector<std::uint8_t> randomBytes(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// `along` empty: crc16Arc, the path it chose.
void crc(benchmark::State& state, std::optional<Crc16ArcPath> along) {
    if (along && !mpeg::crc16ArcRuns(*along)) {
        state.SkipWithError("this processor does not run the path");
        return;
    }
    const auto span = static_cast<std::size_t>(state.range(0));
    const std::size_t spans = std::max<std::size_t>(1, CachedBytes / span);
    const std::vector<std::uint8_t> bytes = randomBytes(spans * span);
    std::size_t next = 0;
    std::uint16_t value = 0;
    for (auto _ : state) {
        const std::span<const std::uint8_t> piece = std::span(bytes).subspan(next * span, span);
        value = along ? mpeg::crc16ArcAlong(*along, piece, value) : mpeg::crc16Arc(piece, value);
        benchmark::DoNotOptimize(value);
        next = next + 1 == spans ? 0 : next + 1;
    }
    // A rate, shown as "GB=.../s".
    state.counters["GB"] =
        benchmark::Counter(static_cast<double>(state.iterations() * span) / 1e9, benchmark::Counter::kIsRate);
}

void spanSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("bytes")->Arg(417)->Arg(1044)->Arg(1 << 20);
}

BENCHMARK_CAPTURE(crc, chosen, std::nullopt)->Apply(spanSizes);
BENCHMARK_CAPTURE(crc, table, Crc16ArcPath::Portable)->Apply(spanSizes);
BENCHMARK_CAPTURE(crc, pclmul, Crc16ArcPath::Pclmul)->Apply(spanSizes);
BENCHMARK_CAPTURE(crc, vpclmul, Crc16ArcPath::Vpclmul)->Apply(spanSizes);

} // namespace
