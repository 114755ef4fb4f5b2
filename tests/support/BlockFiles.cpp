/*
 * Builds blocks whose trailing filler has a chosen length, and joins such blocks into the bytes of
 * a test file.
 */
#include "tests/support/BlockFiles.h"

namespace {

constexpr std::uint8_t NonFiller = 0x41;

} // namespace

mpeg::Block blockWithFillRun(int run) {
    mpeg::Block block;
    block.fill(NonFiller);
    // A run of 4 fills 414 and 415; a run of 2 would start at 416, so the loop writes nothing.
    for (int i = mpeg::BlockSize - run + 1; i <= mpeg::BlockSize - 2; ++i)
        block[static_cast<std::size_t>(i)] = i % 2 == 0 ? 0x00 : 0xFF;
    block[0] = 0x00;
    block[mpeg::BlockSize - 1] = NonFiller;
    return block;
}

std::vector<std::uint8_t> blocksFile(const std::vector<int>& runs, std::size_t tail) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(runs.size() * mpeg::BlockSize + tail);
    for (const int run : runs) {
        const mpeg::Block block = blockWithFillRun(run);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    bytes.insert(bytes.end(), tail, 0x00);
    return bytes;
}
