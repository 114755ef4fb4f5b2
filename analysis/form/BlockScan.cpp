#include "analysis/form/BlockScan.h"

#include "analysis/io/BufferedReader.h"
#include "analysis/io/InputFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace mpeg {

thread_local Block BlockBuffer{};

namespace {

constexpr bool isFiller(std::uint8_t byte) {
    return byte == 0x00 || byte == 0xFF;
}

// Bits that differ from the bit above them within their byte. A byte is 0x00 or 0xFF exactly
// when all its bits are equal, so eight bytes are all filler exactly when none is left. The mask
// drops bit 7 of every byte, whose neighbour above belongs to the next byte. Byte order plays no
// part.
constexpr std::uint64_t unequalBits(std::uint64_t word) {
    return (word ^ (word >> 1)) & 0x7F7F7F7F7F7F7F7Fu;
}

static_assert(unequalBits(0) == 0 && unequalBits(~std::uint64_t{0}) == 0 &&
              unequalBits(0xFF00FF0000FFFF00u) == 0);
static_assert(unequalBits(0x0100000000000000u) != 0 && unequalBits(0xFFFFFFFFFFFFFF7Fu) != 0 &&
              unequalBits(0x80) != 0 && unequalBits(0xFE) != 0);

constexpr int WordBytes = 8;
constexpr int ChunkBytes = 32;

bool allFiller(const std::uint8_t* word) {
    std::uint64_t bits;
    std::memcpy(&bits, word, sizeof bits);
    return unequalBits(bits) == 0;
}

// Four words with one branch, which compilers turn into a few vector instructions.
bool chunkAllFiller(const std::uint8_t* chunk) {
    std::uint64_t unequal = 0;
    for (int i = 0; i < ChunkBytes; i += WordBytes) {
        std::uint64_t bits;
        std::memcpy(&bits, chunk + i, sizeof bits);
        unequal |= unequalBits(bits);
    }
    return unequal == 0;
}

} // namespace

int FillRun(std::span<const std::uint8_t, BlockSize> block) {
    // Bytes k + 1 to 415 are filler throughout, and k + 1 stays a multiple of 8 until the last
    // step, which goes byte by byte; the whole-word steps stop above byte 8, so byte 0 is never
    // looked at.
    const std::uint8_t* bytes = block.data();
    int k = BlockSize - 2;
    // Most blocks of an encoded file have a short run or none, which ends within the last word.
    if (allFiller(bytes + k + 1 - WordBytes)) {
        k -= WordBytes;
        // Silence and padding give runs of hundreds of bytes: 32 at a time.
        for (int start = k + 1 - ChunkBytes; start >= WordBytes && chunkAllFiller(bytes + start);
             start -= ChunkBytes)
            k = start - 1;
        for (int start = k + 1 - WordBytes; start >= WordBytes && allFiller(bytes + start);
             start -= WordBytes)
            k = start - 1;
    }
    while (k >= 1 && isFiller(bytes[k]))
        --k;
    return BlockSize - k;
}

std::int64_t blocksPerColumnFor(std::int64_t fileSize, std::int64_t columnCount) {
    return fileSize / BlockSize / std::max<std::int64_t>(columnCount, 1);
}

ScanOutcome ScanBlocks(const std::string& fileName, std::int64_t columnCount, const ScanCallbacks& callbacks,
                       const std::stop_token& stop) {
    WaitForData waitForData;
    if (callbacks.whileWaiting)
        waitForData = [&callbacks, &stop] {
            callbacks.whileWaiting();
            return !stop.stop_requested();
        };
    InputFile file(fileName, std::move(waitForData));
    const std::int64_t size = file.size();
    BufferedReader reader(file);
    const ScanOutcome outcome =
        ScanBlocks(reader, blocksPerColumnFor(size, columnCount), size, callbacks, stop);
    file.close();
    return outcome;
}

ScanOutcome ScanBlocks(BufferedReader& reader, std::int64_t blocksPerColumn, std::int64_t expectedSize,
                       const ScanCallbacks& callbacks, const std::stop_token& stop) {
    callbacks.reportScale(blocksPerColumn);

    // Every group holds blocksPerColumn blocks, or one when that is 0.
    const std::int64_t groupSize = std::max<std::int64_t>(blocksPerColumn, 1);
    ScanOutcome outcome;
    std::int64_t column = 0;
    std::int64_t blocksInGroup = 0;
    int best = 0;
    // A stop ends the scan before the next block is read; one made while a block's events are
    // handled also keeps that block's group, complete or not, from being reported.
    while (!stop.stop_requested()) {
        std::span<const std::uint8_t> block;
        try {
            block = reader.next(BlockSize, BlockBuffer.data());
        } catch (const ReadAbandoned&) {
            return outcome; // stopped while a pipe kept it waiting
        }
        outcome.bytesRead += static_cast<std::int64_t>(block.size());
        if (block.size() < BlockSize) {
            // A file that was read to its end without a stop: fewer bytes than it had at the
            // start mean that it was cut short meanwhile.
            outcome.endedEarly = outcome.bytesRead < expectedSize;
            break;
        }
        best = std::max(best, FillRun(block.first<BlockSize>()));
        callbacks.yieldToEvents();
        if (++blocksInGroup == groupSize && !stop.stop_requested()) {
            callbacks.reportColumn(column++, best);
            blocksInGroup = 0;
            best = 0;
        }
    }
    return outcome;
}

std::string ScaleText(std::int64_t blocksPerColumn) {
    return "Ein Teilstrich = " + std::to_string(blocksPerColumn) + " MPEG Blöcke";
}

} // namespace mpeg
