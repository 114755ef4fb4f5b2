/*
 * Reads a file block by block in groups, one group per column, and reports the greatest FillRun of
 * each. The blocks pass through the one BlockBuffer; a stop, or a read that ends short, closes the
 * file and drops the group at hand.
 */
#include "BlockScan.h"

#include "BufferedReader.h"
#include "InputFile.h"

#include <algorithm>

namespace mpeg {

Block BlockBuffer{};

int FillRun(std::span<const std::uint8_t, BlockSize> block) {
    int k = BlockSize - 2;
    while (k >= 1 && (block[k] == 0x00 || block[k] == 0xFF))
        --k;
    return BlockSize - k;
}

void ScanBlocks(const std::string& fileName, std::int64_t columnCount, const ScanCallbacks& callbacks,
                const std::stop_token& stop) {
    InputFile file(fileName);
    // A column count of 0 is taken as 1. 1000 blocks over 300 columns give 3 a column, so 333
    // columns are reported and the last block is dropped.
    const std::int64_t blocksPerColumn = file.size() / BlockSize / std::max<std::int64_t>(columnCount, 1);
    callbacks.reportScale(blocksPerColumn);

    BufferedReader reader(file);
    for (std::int64_t column = 0;; ++column) {
        int best = 0;
        std::int64_t n = 1;
        // The body runs before the count is tested, so with 0 blocks per column one block still
        // makes a column.
        do {
            if (stop.stop_requested() || reader.read(BlockBuffer.data(), BlockSize) < BlockSize) {
                file.close();
                return;
            }
            best = std::max(best, FillRun(BlockBuffer));
            ++n;
            callbacks.yieldToEvents();
            // A stop that came while the events were handled ends the scan here, before the
            // group this block may have completed is reported.
        } while (n <= blocksPerColumn && !stop.stop_requested());
        if (stop.stop_requested()) {
            file.close();
            return;
        }
        callbacks.reportColumn(column, best);
    }
}

} // namespace mpeg
