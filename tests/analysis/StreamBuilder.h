#pragma once

#include "analysis/format/FrameShape.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A file image put together piece by piece, for the stream prober's tests. Frame bodies are
// zeros, which hold no false sync.
class StreamBuilder {
public:
    StreamBuilder& frames(std::uint32_t header, int count, int length = 0) {
        if (length == 0)
            length = mpeg::frameShapeOf(header)->length;
        for (int i = 0; i < count; ++i) {
            const std::size_t start = bytes_.size();
            bytes_.resize(start + static_cast<std::size_t>(length), 0x00);
            for (int b = 0; b < 4; ++b)
                bytes_[start + static_cast<std::size_t>(b)] =
                    static_cast<std::uint8_t>(header >> (24 - 8 * b));
        }
        return *this;
    }

    StreamBuilder& junk(int count, std::uint8_t byte = 0x11) {
        bytes_.insert(bytes_.end(), static_cast<std::size_t>(count), byte);
        return *this;
    }

    StreamBuilder& raw(std::initializer_list<std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }

    // An ID3v2 tag with `body` bytes after its header (and a footer when asked).
    StreamBuilder& id3v2(int major, std::uint32_t body, bool footer = false) {
        const auto size = [body](int shift) {
            return static_cast<std::uint8_t>((body >> shift) & 0x7F);
        };
        const std::uint8_t flags = footer ? 0x10 : 0x00;
        raw({'I', 'D', '3', static_cast<std::uint8_t>(major), 0, flags, size(21), size(14), size(7),
             size(0)});
        if (body <= (1u << 20))
            junk(static_cast<int>(body), 0x20);
        if (footer)
            raw({'3', 'D', 'I', static_cast<std::uint8_t>(major), 0, flags, size(21), size(14), size(7),
                 size(0)});
        return *this;
    }

    // Overwrites the bytes from `offset` on.
    StreamBuilder& at(std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
        return *this;
    }

    // Drops the last `count` bytes.
    StreamBuilder& cut(int count) {
        bytes_.resize(bytes_.size() - static_cast<std::size_t>(count));
        return *this;
    }

    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};
