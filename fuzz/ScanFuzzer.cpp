// libFuzzer target for the block fill scan. The input is split into
//   2 bytes  column count, 1 to 10000
//   2 bytes  stop request after this many blocks (0xFFFF: never)
//   rest     the file's contents
// and the scan's reports are checked against a plain recount of the same bytes.
#include "analysis/form/BlockScan.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using fuzz::check;

namespace {

// The run of 0x00/0xFF bytes before the end of a block, counted the long way round.
int referenceFillRun(const std::uint8_t* block) {
    int run = 2;
    for (int k = mpeg::BlockSize - 2; k >= 1 && (block[k] == 0x00 || block[k] == 0xFF); --k)
        ++run;
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return -1;
    const int columnCount = 1 + (data[0] << 8 | data[1]) % 10000;
    const int stopAfter = data[2] << 8 | data[3];
    data += 4;
    size -= 4;
    const fuzz::ScratchFile file(data, size);

    const auto fullBlocks = static_cast<std::int64_t>(size / mpeg::BlockSize);
    const std::int64_t expectedScale = fullBlocks / columnCount;
    const std::int64_t groupSize = std::max<std::int64_t>(expectedScale, 1);

    std::stop_source stop;
    std::vector<int> columns;
    int scales = 0;
    int blocks = 0;
    mpeg::ScanBlocks(
        file.name(), columnCount,
        {
            .reportScale =
                [&](std::int64_t scale) { check(scales++ == 0 && blocks == 0 && scale == expectedScale); },
            .reportColumn =
                [&](std::int64_t column, int value) {
                    check(column == static_cast<std::int64_t>(columns.size()));
                    columns.push_back(value);
                },
            .yieldToEvents =
                [&] {
                    if (++blocks == stopAfter)
                        stop.request_stop();
                },
        },
        stop.get_token());

    check(scales == 1);
    // A stop comes from the event handling after a block, so 0 stops nothing, as 0xFFFF.
    const bool stopped = stopAfter != 0 && stopAfter != 0xFFFF && stopAfter <= fullBlocks;
    check(blocks == (stopped ? stopAfter : fullBlocks));
    // A stop ends the scan before the group of its block is reported, even a complete one.
    check(static_cast<std::int64_t>(columns.size()) == (stopped ? blocks - 1 : blocks) / groupSize);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        int best = 0;
        for (std::int64_t b = 0; b < groupSize; ++b)
            best = std::max(best, referenceFillRun(data + (static_cast<std::int64_t>(c) * groupSize + b) *
                                                              mpeg::BlockSize));
        check(columns[c] == best);
    }
    return 0;
}
