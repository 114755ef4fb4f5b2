/*
 * Searches a byte range for a tag through a caller's read function. An ID3v1 tag closing the range
 * wins, even over one that begins earlier; otherwise overlapping pieces are scanned forward and
 * the lowest matching offset is returned.
 */
#include "analysis/tags/TagSearch.h"

#include "analysis/tags/Id3v2Tag.h"

#include <algorithm>
#include <span>
#include <vector>

namespace mpeg {

namespace {

constexpr std::string_view ApeSignature = "APETAGEX", Lyrics3Signature = "LYRICSBEGIN",
                           Id3v1Signature = "TAG";
constexpr std::int64_t Id3v1Size = 128;
constexpr std::size_t ScanPiece = std::size_t{64} << 10;
// Pieces overlap by the longest signature less one byte, so that none is cut in two.
constexpr std::size_t Overlap = std::max(Id3v2HeaderSize, Lyrics3Signature.size()) - 1;

bool matchesAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return at + text.size() <= bytes.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

std::vector<std::uint8_t> readPiece(const ReadAt& readAt, std::int64_t offset, std::int64_t length) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // Cut to what was read, so that a short read leaves no zero filler to be searched.
    bytes.resize(readAt(offset, bytes.data(), bytes.size()));
    return bytes;
}

// The kind of tag whose first bytes stand at `at` of `piece`, or nothing.
std::optional<std::string_view> tagAt(std::span<const std::uint8_t> piece, std::size_t at) {
    if (piece[at] == 'I' && parseId3v2Header(piece.subspan(at)))
        return "ID3v2";
    if (matchesAt(piece, at, ApeSignature))
        return "APEv2";
    if (matchesAt(piece, at, Lyrics3Signature))
        return "Lyrics3";
    return std::nullopt;
}

} // namespace

std::optional<TagInBytes> findTagIn(const ReadAt& readAt, std::int64_t offset, std::int64_t length) {
    const std::int64_t end = offset + length;
    // After a short read the signature does not match, and the scan below still runs.
    if (length >= Id3v1Size && matchesAt(readPiece(readAt, end - Id3v1Size, Id3v1Size), 0, Id3v1Signature))
        return TagInBytes{end - Id3v1Size, "ID3v1"};
    for (std::int64_t at = offset; at < end;) {
        const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(ScanPiece), end - at);
        const std::vector<std::uint8_t> piece = readPiece(readAt, at, count);
        for (std::size_t i = 0; i < piece.size(); ++i)
            if (const auto kind = tagAt(piece, i))
                return TagInBytes{at + static_cast<std::int64_t>(i), *kind};
        // The last piece must end the loop here: one of 10 bytes, less the overlap of 10, would
        // advance by 0 and be read forever.
        if (static_cast<std::int64_t>(piece.size()) < count || at + count >= end)
            break;
        // Only full pieces get here, so each step gains 65536 - 10 = 65526 bytes; a signature cut
        // by this piece's end is whole in the next.
        at += count - static_cast<std::int64_t>(Overlap);
    }
    return std::nullopt;
}

} // namespace mpeg
