#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

namespace mpeg {

class BufferedReader;

// The length of an unpadded MPEG 1 Layer III frame at 128 kbit/s and 44100 Hz:
// 144 * 128000 / 44100 = 417 bytes. The scan cuts every file into blocks of this size.
inline constexpr int BlockSize = 417;

using Block = std::array<std::uint8_t, BlockSize>;

// A block put together for measuring: the scan measures each block where it lies in its read
// buffer, and only a block that straddles the end of that buffer is copied here first. Every
// scan, also one nested in another, uses it right before measuring. One per thread: files scanned
// side by side do not share it.
extern thread_local Block BlockBuffer;

// How many bytes before the end of a block are filler (0x00 or 0xFF), counted as
// 417 minus the position of the last non-filler byte among bytes 415 down to 1. Byte 416 and
// byte 0 take no part, so the result lies between 2 and 417.
int FillRun(std::span<const std::uint8_t, BlockSize> block);

struct ScanCallbacks {
    // Called once, before the first block is read, with the number of blocks per column.
    std::function<void(std::int64_t blocksPerColumn)> reportScale;
    // Called after every complete group of blocks with the group's largest FillRun.
    std::function<void(std::int64_t column, int value)> reportColumn;
    // Called after every block, so that an interactive caller can keep its window alive.
    std::function<void()> yieldToEvents;
    // May be left out. Called every few milliseconds while a pipe or device has nothing to
    // deliver yet, so that the window stays alive there too; without it such a read blocks
    // until data come. A stop request ends the wait, and the scan with it.
    std::function<void()> whileWaiting = {};
};

// How a scan ended.
struct ScanOutcome {
    // Bytes read, up to where the file ended or the scan was stopped.
    std::int64_t bytesRead = 0;
    // The file ended before the size it had when the scan began: it became shorter while it was
    // read. Not set for a stop, nor for a file of unknown size.
    bool endedEarly = false;
};

// The blocks per column that fit a file of `fileSize` bytes into `columnCount` columns:
// (fileSize / 417) / columnCount, 0 when there are fewer blocks than columns.
std::int64_t blocksPerColumnFor(std::int64_t fileSize, std::int64_t columnCount);

// Scans the named file in blocks of BlockSize bytes from offset 0 and reports the largest
// FillRun of every group of BlocksPerColumn = (size / 417) / columnCount blocks (one block
// per group when that is 0). The scan ends at the first block that the file cannot fill; a
// group in progress then goes unreported. More columns than columnCount can be reported,
// because both divisions drop their remainder.
//
// A stop request ends the scan before its next block; one made during yieldToEvents ends it
// right there, and the group of the block just read is not reported, even a complete one; one
// made during whileWaiting ends it as it waits.
// File failures throw IoError; what was reported until then stands.
ScanOutcome ScanBlocks(const std::string& fileName, std::int64_t columnCount, const ScanCallbacks& callbacks,
                       const std::stop_token& stop = {});

// The same scan over what `reader` hands out from its position on, as the blocks of a file
// from offset 0, reporting `blocksPerColumn` as the scale (one block per group when it is 0).
// `expectedSize` is the size of the file when the scan begins, 0 when it has none; a file that
// ends before it has shrunk.
ScanOutcome ScanBlocks(BufferedReader& reader, std::int64_t blocksPerColumn, std::int64_t expectedSize,
                       const ScanCallbacks& callbacks, const std::stop_token& stop = {});

// The scale as the front ends show it: "Ein Teilstrich = N MPEG Blöcke".
std::string ScaleText(std::int64_t blocksPerColumn);

} // namespace mpeg
