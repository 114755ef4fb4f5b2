#include "analysis/tags/TrailingTags.h"

#include "analysis/tags/Id3v2Tag.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace mpeg {

namespace {

// Where a tag that ends at `end` may lie: not before the audio's start.
struct Room {
    const ReadAt& readAt;
    std::int64_t start;
    std::int64_t end;

    // Whether `size` bytes before `end` stay at or after the start.
    bool holds(std::int64_t size) const { return size <= end - start; }

    // Exactly bytes.size() bytes at `offset`; false when fewer arrive, as where the file has
    // shrunk since its size was taken.
    template <std::size_t N> bool read(std::int64_t offset, std::array<std::uint8_t, N>& bytes) const {
        return readAt(offset, bytes.data(), N) == N;
    }
};

template <std::size_t N>
bool textAt(const std::array<std::uint8_t, N>& bytes, std::size_t offset, std::string_view text) {
    return offset + text.size() <= N &&
           std::equal(text.begin(), text.end(), bytes.begin() + offset,
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

template <std::size_t N>
std::uint32_t littleEndian32(const std::array<std::uint8_t, N>& bytes, std::size_t offset) {
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
           std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

// ID3v1: 128 bytes, "TAG", title 30, artist 30, album 30, year 4, comment 30, genre 1. ID3v1.1
// cuts the comment to 28 bytes, a 0 and the track number.
constexpr std::int64_t Id3v1Size = 128;
constexpr std::int64_t Id3v1TrackMarkAt = 125; // the 0 before the track byte

std::optional<TagInfo> findId3v1(const Room& room) {
    std::array<std::uint8_t, 3> id{};
    const std::int64_t offset = room.end - Id3v1Size;
    if (!room.holds(Id3v1Size) || !room.read(offset, id) || !textAt(id, 0, "TAG"))
        return std::nullopt;
    std::array<std::uint8_t, 2> track{};
    if (!room.read(offset + Id3v1TrackMarkAt, track))
        return std::nullopt;
    const bool v11 = track[0] == 0 && track[1] != 0;
    return TagInfo{v11 ? "ID3v1.1" : "ID3v1", offset, Id3v1Size};
}

// Lyrics3v2: "LYRICSBEGIN", fields, then 6 ASCII digits giving the bytes from "LYRICSBEGIN" up to
// them, and "LYRICS200".
constexpr std::int64_t LyricsBeginSize = 11;
constexpr std::size_t LyricsSizeDigits = 6;
constexpr std::int64_t LyricsTrailerSize = 6 + 9;

std::optional<TagInfo> findLyrics3v2(const Room& room) {
    std::array<std::uint8_t, LyricsTrailerSize> trailer{};
    if (!room.holds(LyricsTrailerSize) || !room.read(room.end - LyricsTrailerSize, trailer) ||
        !textAt(trailer, LyricsSizeDigits, "LYRICS200"))
        return std::nullopt;
    std::int64_t size = 0;
    for (std::size_t i = 0; i < LyricsSizeDigits; ++i) {
        if (trailer[i] < '0' || trailer[i] > '9')
            return std::nullopt;
        size = size * 10 + (trailer[i] - '0');
    }
    const std::int64_t total = size + LyricsTrailerSize;
    std::array<std::uint8_t, LyricsBeginSize> begin{};
    if (size < LyricsBeginSize || !room.holds(total) || !room.read(room.end - total, begin) ||
        !textAt(begin, 0, "LYRICSBEGIN"))
        return std::nullopt;
    return TagInfo{"Lyrics3v2", room.end - total, total};
}

// APE tag footer (and header, the same 32 bytes), little-endian:
//   "APETAGEX"  version 4 (1000 or 2000)  tag size 4 (items and footer)  item count 4  flags 4
//   8 reserved
// Flag bit 31 says that a header stands before the items; APEv1 never has one. An item is a
// value size 4, flags 4, a key of at least one character and its terminating 0, and the value.
constexpr std::int64_t ApeFooterSize = 32;
constexpr std::size_t ApeVersionAt = 8, ApeSizeAt = 12, ApeItemCountAt = 16, ApeFlagsAt = 20;
constexpr std::uint32_t ApeHasHeader = 1u << 31;
constexpr std::int64_t ApeSmallestItem = 4 + 4 + 1 + 1;

constexpr std::uint32_t ApeIsHeader = 1u << 29;

bool apeVersion(std::uint32_t version) {
    return version == 1000 || version == 2000;
}

// Whether the 32 bytes at `offset` are an APE tag's header: its signature, a version, and the
// flag that says it is the header.
bool apeHeaderAt(const Room& room, std::int64_t offset) {
    std::array<std::uint8_t, ApeFooterSize> header{};
    return offset >= room.start && offset + ApeFooterSize <= room.end && room.read(offset, header) &&
           textAt(header, 0, "APETAGEX") && apeVersion(littleEndian32(header, ApeVersionAt)) &&
           (littleEndian32(header, ApeFlagsAt) & ApeIsHeader) != 0;
}

// How far before its footer the header of a tag whose sizes are wrong is looked for: the items
// of a tag with a small cover picture. Each look reads at most 32 bytes, as every check here
// does, so that a file whose footer lies costs at most some 40,000 small reads.
constexpr std::int64_t ApeHeaderSearch = std::int64_t{1} << 20;
constexpr std::string_view ApeSignature = "APETAGEX";

// The header nearest before the footer at `footerAt`, found by its signature, where the sizes
// and counts of header and footer do not lead from one to the other. Reads backwards 32 bytes at
// a time, each piece overlapping the one after it by the signature less one byte.
std::optional<std::int64_t> findApeHeaderBefore(const Room& room, std::int64_t footerAt) {
    const std::int64_t limit = std::max(room.start, footerAt - ApeHeaderSearch);
    constexpr auto Step = ApeFooterSize - static_cast<std::int64_t>(ApeSignature.size()) + 1;
    std::array<std::uint8_t, ApeFooterSize> piece{};
    for (std::int64_t start = footerAt - ApeFooterSize;; start -= Step) {
        start = std::max(start, limit);
        const auto count = static_cast<std::size_t>(std::min(ApeFooterSize, footerAt - start));
        if (count < ApeSignature.size() || room.readAt(start, piece.data(), count) != count)
            return std::nullopt;
        for (std::size_t i = count - ApeSignature.size() + 1; i-- > 0;) {
            const auto at = start + static_cast<std::int64_t>(i);
            if (std::equal(ApeSignature.begin(), ApeSignature.end(),
                           piece.begin() + static_cast<std::ptrdiff_t>(i),
                           [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; }) &&
                at + ApeFooterSize <= footerAt && apeHeaderAt(room, at))
                return at;
        }
        if (start == limit)
            return std::nullopt;
    }
}

// A footer alone says nothing that a few bytes of junk could not say too, and its size decides
// how many bytes before it are taken from the audio. So the size must be confirmed: the items it
// leaves room for must hold the item count (no room at all for none), and a header that the flags
// announce must be there. Where header and footer both are there, found by their signatures, but
// their sizes and counts do not lead from one to the other (a tagger that changed the items and
// not them), the tag still runs from the header to the footer: readers find both so, and its
// bytes are no frames.
std::optional<TagInfo> findApe(const Room& room) {
    std::array<std::uint8_t, ApeFooterSize> footer{};
    if (!room.holds(ApeFooterSize) || !room.read(room.end - ApeFooterSize, footer) ||
        !textAt(footer, 0, "APETAGEX"))
        return std::nullopt;
    const std::uint32_t version = littleEndian32(footer, ApeVersionAt);
    if (!apeVersion(version))
        return std::nullopt;
    const std::string type = version == 1000 ? "APEv1" : "APEv2";
    const std::int64_t size = littleEndian32(footer, ApeSizeAt);
    const std::int64_t items = littleEndian32(footer, ApeItemCountAt);
    const std::int64_t itemBytes = size - ApeFooterSize;
    const bool sizeFits = size >= ApeFooterSize && room.holds(size) && items * ApeSmallestItem <= itemBytes &&
                          (items != 0 || itemBytes == 0);
    if (!(littleEndian32(footer, ApeFlagsAt) & ApeHasHeader)) {
        if (!sizeFits)
            return std::nullopt;
        return TagInfo{type, room.end - size, size};
    }
    const std::int64_t footerAt = room.end - ApeFooterSize;
    std::optional<std::int64_t> header;
    if (sizeFits && apeHeaderAt(room, footerAt - itemBytes - ApeFooterSize))
        header = footerAt - itemBytes - ApeFooterSize;
    else
        header = findApeHeaderBefore(room, footerAt);
    if (!header)
        return std::nullopt;
    return TagInfo{type, *header, room.end - *header};
}

// An ID3v2.4 tag with a footer: "3DI" and then the header's own 9 bytes (version, revision,
// flags, size), so that the tag can be found from its end.
std::optional<TagInfo> findId3v2WithFooter(const Room& room) {
    constexpr auto FooterSize = static_cast<std::int64_t>(Id3v2HeaderSize);
    constexpr std::uint8_t FooterFlag = 0x10;
    std::array<std::uint8_t, Id3v2HeaderSize> footer{};
    if (!room.holds(FooterSize) || !room.read(room.end - FooterSize, footer) || !textAt(footer, 0, "3DI"))
        return std::nullopt;
    std::array<std::uint8_t, Id3v2HeaderSize> asHeader = footer;
    std::copy_n("ID3", 3, asHeader.begin());
    const std::optional<Id3v2Header> fromFooter = parseId3v2Header(asHeader);
    if (!fromFooter || fromFooter->majorVersion != 4 || !(footer[5] & FooterFlag) ||
        !room.holds(fromFooter->totalSize))
        return std::nullopt;

    const std::int64_t offset = room.end - fromFooter->totalSize;
    std::array<std::uint8_t, Id3v2HeaderSize> headerBytes{};
    if (!room.read(offset, headerBytes))
        return std::nullopt;
    const std::optional<Id3v2Header> header = parseId3v2Header(headerBytes);
    if (!header || header->majorVersion != 4 || header->totalSize != fromFooter->totalSize)
        return std::nullopt;
    return TagInfo{header->type(), offset, header->totalSize};
}

// The kinds of tag, each tried at the current end. Those known by a signature at their very
// end come first, ID3v1 last: its "TAG" stands 128 bytes back, where the items of an APE tag or
// the text of a Lyrics3 tag may hold those three letters by chance.
using Finder = std::optional<TagInfo> (*)(const Room&);
constexpr std::array<Finder, 4> Finders{findApe, findLyrics3v2, findId3v2WithFooter, findId3v1};

} // namespace

TrailingTags findTrailingTags(const ReadAt& readAt, std::int64_t fileSize, std::int64_t audioStart) {
    const std::int64_t size = std::max<std::int64_t>(fileSize, 0);
    Room room{readAt, std::clamp<std::int64_t>(audioStart, 0, size), size};
    TrailingTags result;
    std::array<bool, Finders.size()> found{};
    // Each find moves the end back to the tag's start, where every kind not yet found is tried
    // again; at most one find per kind, so at most four rounds.
    for (bool more = true; more;) {
        more = false;
        for (std::size_t kind = 0; kind < Finders.size() && !more; ++kind) {
            if (found[kind])
                continue;
            if (std::optional<TagInfo> tag = Finders[kind](room)) {
                found[kind] = true;
                room.end = tag->offset;
                result.tags.push_back(std::move(*tag));
                more = true;
            }
        }
    }
    std::reverse(result.tags.begin(), result.tags.end());
    result.audioEnd = room.end;
    return result;
}

} // namespace mpeg
