// The cost of measuring one block's filler run, by the length of the run: 2 for most blocks of
// an encoded file, a few dozen for lame's padding, 417 for silence and all-0x00 files.

#include "analysis/form/BlockScan.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

// 64 blocks with the run given, their payload random, so that branch prediction cannot learn
// one block by heart.
std::vector<mpeg::Block> blocksWithRun(int run) {
    std::mt19937 random(static_cast<unsigned>(run));
    std::vector<mpeg::Block> blocks(64);
    for (auto& block : blocks) {
        for (auto& byte : block)
            byte = static_cast<std::uint8_t>(1 + random() % 254);
        for (int i = mpeg::BlockSize - run + 1; i <= mpeg::BlockSize - 2; ++i)
            block[i] = random() % 2 == 0 ? 0x00 : 0xFF;
    }
    return blocks;
}

void FillRun(benchmark::State& state) {
    const int run = static_cast<int>(state.range(0));
    const std::vector<mpeg::Block> blocks = blocksWithRun(run);
    std::size_t next = 0;
    for (auto _ : state) {
        const int measured = mpeg::FillRun(blocks[next]);
        benchmark::DoNotOptimize(measured);
        next = (next + 1) % blocks.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * mpeg::BlockSize);
}

BENCHMARK(FillRun)->ArgName("run")->Arg(2)->Arg(10)->Arg(40)->Arg(100)->Arg(200)->Arg(417);

} // namespace
