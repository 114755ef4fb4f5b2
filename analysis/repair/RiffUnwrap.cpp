/*
 * Decides whether a RIFF/WAVE file can become the bare stream of its data chunk.
 * decideRiffUnwrap() goes through the chunks from the first Riff range on, gives up at the first
 * one a bare stream would lose, and hands a single ID3 chunk to id3ChunkTag(), whose refusal keeps
 * the wrapping as well.
 */
#include "analysis/repair/RiffUnwrap.h"

#include "analysis/repair/RepairWords.h"
#include "analysis/tags/FileFormat.h"
#include "analysis/tags/Id3v2Tag.h"

#include <algorithm>

namespace mpeg {

namespace {

constexpr std::int64_t ChunkHeaderSize = 8;

bool isId3Chunk(const RiffChunk& chunk) {
    return chunk.id == "id3 " || chunk.id == "ID3 ";
}

// Why the "id3 " chunk's tag cannot go in front of the stream, or its tag where it can.
RiffUnwrap id3ChunkTag(const StreamInfo& info, const RiffChunk& id3, const ReadAt& readAt) {
    const std::int64_t body = id3.offset + ChunkHeaderSize;
    std::vector<std::uint8_t> head(Id3v2HeaderSize);
    // Shrinks the buffer to the bytes read, so that a chunk cut off by the file's end is not
    // parsed as if zeros followed.
    head.resize(readAt(body, head.data(), head.size()));
    const auto header = parseId3v2Header(head);
    RiffUnwrap result;
    // A tag that claims more than its chunk holds would take in bytes of whatever follows the
    // chunk.
    if (!header || header->totalSize > id3.size)
        result.kept = Sentence(repairwords::RiffTagBroken).text("chunk", id3.id).number("at", id3.offset);
    else if (info.id3v2Count > 0)
        result.kept = Sentence(repairwords::RiffTagSecond).text("chunk", id3.id);
    else
        result.tag = MapRange{RangeKind::Id3v2, body, header->totalSize, 0, header->type()};
    return result;
}

} // namespace

std::optional<RiffUnwrap> decideRiffUnwrap(const StreamInfo& info, const std::vector<MapRange>& ranges,
                                           const ReadAt& readAt) {
    if (!info.riffData)
        return std::nullopt;
    const auto first = std::find_if(ranges.begin(), ranges.end(),
                                    [](const MapRange& range) { return range.kind == RangeKind::Riff; });
    if (first == ranges.end())
        return std::nullopt;
    std::optional<RiffChunk> id3;
    for (const RiffChunk& chunk : riffChunks(readAt, info.fileSize, first->offset)) {
        if (chunk.id == "fmt " || chunk.id == "fact" || chunk.id == "data")
            continue;
        // A second ID3 chunk fails this test, as id3 is set by then, and is refused below like a
        // foreign chunk.
        if (isId3Chunk(chunk) && !id3) {
            id3 = chunk;
            continue;
        }
        RiffUnwrap kept;
        kept.kept = Sentence(repairwords::RiffChunkKept).text("chunk", chunk.id).number("at", chunk.offset);
        return kept;
    }
    RiffUnwrap result = id3 ? id3ChunkTag(info, *id3, readAt) : RiffUnwrap{};
    if (result.kept)
        return result;
    result.unwrap = true;
    result.offset = first->offset;
    // With the first chunk at 12 and the audio at 44 the length is 32.
    result.length = *info.riffData - first->offset;
    return result;
}

} // namespace mpeg
