#include "analysis/tags/FileFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace mpeg {

namespace {

constexpr std::size_t SignatureSize = 64;
using Head = std::array<std::uint8_t, SignatureSize>;

bool textAt(const Head& head, std::size_t offset, std::string_view text) {
    return offset + text.size() <= head.size() &&
           std::equal(text.begin(), text.end(), head.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

std::uint32_t littleEndian(const std::uint8_t* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

std::string fourCc(const Head& head, std::size_t offset) {
    std::string text(head.begin() + static_cast<std::ptrdiff_t>(offset),
                     head.begin() + static_cast<std::ptrdiff_t>(offset + 4));
    // A four-character code is printable ASCII, padded with blanks.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; }, '?');
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// RIFF: "RIFF", size (4, little-endian), form type (4), then chunks of an id (4), a size (4) and
// that many bytes, padded to an even length. A WAVE file's "fmt " chunk starts with the format tag
// (2 bytes); its samples stand in the "data" chunk.
constexpr std::int64_t ChunkHeaderSize = 8;
constexpr std::int64_t FirstChunk = 12;
constexpr int MaxChunks = 4096; // no sane WAVE file has more before its data
constexpr std::uint32_t PcmTag = 0x0001, FloatTag = 0x0003, Mpeg12Tag = 0x0050, Mpeg3Tag = 0x0055,
                        ExtensibleTag = 0xFFFE;
// WAVE_FORMAT_EXTENSIBLE keeps the real tag in the first two bytes of its sub-format GUID, 24 bytes
// into the "fmt " chunk.
constexpr std::int64_t SubFormatAt = 24;

std::string waveName(std::uint32_t tag) {
    switch (tag) {
    case PcmTag:
        return "RIFF/WAVE (PCM)";
    case FloatTag:
        return "RIFF/WAVE (IEEE float)";
    default:
        break;
    }
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "%04X", static_cast<unsigned>(tag));
    return "RIFF/WAVE (format 0x" + std::string(hex.data()) + ")";
}

FileFormat recognizeWave(const ReadAt& readAt, std::int64_t fileSize, std::int64_t start) {
    std::optional<std::uint32_t> tag;
    FileFormat format;
    for (const RiffChunk& chunk : riffChunks(readAt, fileSize, start)) {
        const std::int64_t body = chunk.offset + ChunkHeaderSize;
        if (chunk.id == "fmt ") {
            std::array<std::uint8_t, 2> bytes{};
            if (chunk.size >= 2 && readAt(body, bytes.data(), bytes.size()) == bytes.size())
                tag = littleEndian(bytes.data(), 2);
            if (tag == ExtensibleTag && chunk.size >= SubFormatAt + 2 &&
                readAt(body + SubFormatAt, bytes.data(), bytes.size()) == bytes.size())
                tag = littleEndian(bytes.data(), 2);
        } else if (chunk.id == "data") {
            if (tag == Mpeg12Tag || tag == Mpeg3Tag) {
                // A data chunk cut short by the end of the file still holds what is there.
                format.dataStart = body;
                format.dataEnd = body + chunk.size;
                return format;
            }
            break;
        }
    }
    format.other = tag ? waveName(*tag) : "RIFF/WAVE";
    return format;
}

// ADTS, AAC's own frames: a 12-bit sync like MPEG audio's, but the layer bits 00 that MPEG audio
// reserves; the frame length (header included) is the 13 bits from bit 30 on. Two frames in a
// row make it AAC.
constexpr std::size_t AdtsHeaderSize = 7;

std::optional<std::int64_t> adtsFrameLength(const std::uint8_t* header) {
    if (header[0] != 0xFF || (header[1] & 0xF6) != 0xF0)
        return std::nullopt;
    const std::int64_t length =
        (std::int64_t{header[3]} & 0x03) << 11 | std::int64_t{header[4]} << 3 | std::int64_t{header[5]} >> 5;
    if (length < static_cast<std::int64_t>(AdtsHeaderSize))
        return std::nullopt;
    return length;
}

bool isAdts(const Head& head, std::size_t size, const ReadAt& readAt, std::int64_t start) {
    if (size < AdtsHeaderSize)
        return false;
    const auto first = adtsFrameLength(head.data());
    std::array<std::uint8_t, AdtsHeaderSize> next{};
    return first && readAt(start + *first, next.data(), next.size()) == next.size() &&
           adtsFrameLength(next.data());
}

std::optional<std::string> recognizeByHead(const Head& head, std::size_t size) {
    if (size >= 12 && textAt(head, 0, "FORM") && (textAt(head, 8, "AIFF") || textAt(head, 8, "AIFC")))
        return "AIFF";
    if (size >= 4 && textAt(head, 0, "OggS")) {
        // The first page's first packet says which codec: 27 bytes of page header, the segment
        // table, then the packet.
        const std::size_t packet = 27 + (size > 26 ? head[26] : 0);
        if (textAt(head, packet, "\x01vorbis"))
            return "Ogg Vorbis";
        if (textAt(head, packet, "OpusHead"))
            return "Ogg Opus";
        if (textAt(head, packet,
                   "\x7F"
                   "FLAC"))
            return "Ogg FLAC";
        return "Ogg";
    }
    if (size >= 4 && textAt(head, 0, "fLaC"))
        return "FLAC";
    if (size >= 12 && textAt(head, 4, "ftyp"))
        return "MP4 (brand " + fourCc(head, 8) + ")";
    if (size >= 4 && textAt(head, 0,
                            "\x7F"
                            "ELF"))
        return "ELF";
    if (size >= 8 && textAt(head, 0, "\x89PNG\r\n\x1A\n"))
        return "PNG";
    if (size >= 5 && textAt(head, 0, "%PDF-"))
        return "PDF";
    if (size >= 4 && textAt(head, 0, "PK\x03\x04"))
        return "ZIP";
    return std::nullopt;
}

} // namespace

FileFormat recognizeFormat(const ReadAt& readAt, std::int64_t fileSize, std::int64_t start) {
    FileFormat format;
    if (start < 0 || start >= fileSize)
        return format;
    Head head{};
    const std::size_t size = readAt(start, head.data(), head.size());
    if (size >= 12 && textAt(head, 0, "RIFF")) {
        if (textAt(head, 8, "WAVE"))
            return recognizeWave(readAt, fileSize, start);
        format.other = "RIFF/" + fourCc(head, 8);
        return format;
    }
    format.other = recognizeByHead(head, size);
    if (!format.other && isAdts(head, size, readAt, start))
        format.other = "AAC (ADTS)";
    return format;
}

std::vector<RiffChunk> riffChunks(const ReadAt& readAt, std::int64_t fileSize, std::int64_t start) {
    std::vector<RiffChunk> chunks;
    Head head{};
    if (start < 0 || start >= fileSize || readAt(start, head.data(), 12) != 12 || !textAt(head, 0, "RIFF"))
        return chunks;
    std::int64_t at = start + FirstChunk;
    for (int chunk = 0; chunk < MaxChunks && at + ChunkHeaderSize <= fileSize; ++chunk) {
        std::array<std::uint8_t, ChunkHeaderSize> header{};
        if (readAt(at, header.data(), header.size()) != header.size())
            break;
        const std::int64_t body = at + ChunkHeaderSize;
        const std::int64_t size = littleEndian(header.data() + 4, 4);
        chunks.push_back(
            {std::string(header.begin(), header.begin() + 4), at, std::min(size, fileSize - body)});
        if (size > fileSize - body)
            break;
        at = body + size + (size & 1);
    }
    return chunks;
}

} // namespace mpeg
