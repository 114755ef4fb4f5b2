#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace mpeg {

// Reads a byte span bit by bit, the most significant bit of each byte first, as MPEG audio
// fields stand, and never past a limit: the end of the span, or an earlier bit the caller sets
// (the end of one granule's data). A read that would cross the limit gives nothing and leaves the
// position where it was.
class BitCursor {
public:
    explicit BitCursor(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
        , limit_(bytes.size() * 8) {}

    // `width` bits (0 to 24) as an unsigned number.
    std::optional<std::uint32_t> read(int width);
    // One bit.
    std::optional<int> bit();
    // The next `width` bits (0 to 24) without moving on; those past the limit read as 0.
    std::uint32_t peek(int width) const;
    // Moves on `count` bits without reading them.
    bool skip(std::size_t count);

    std::size_t position() const { return position_; }
    std::size_t limit() const { return limit_; }
    std::size_t remaining() const { return limit_ - position_; }
    // Sets the position and the limit, each kept within the span.
    void setWindow(std::size_t position, std::size_t limit);

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0; // bits from the start of the span
    std::size_t limit_;        // bits
};

// Inline: the side information of every frame is read field by field.

inline std::optional<std::uint32_t> BitCursor::read(int width) {
    const auto count = static_cast<std::size_t>(width);
    if (width < 0 || width > 24 || count > remaining())
        return std::nullopt;
    const std::uint32_t value = peek(width);
    position_ += count;
    return value;
}

inline std::uint32_t BitCursor::peek(int width) const {
    if (width <= 0 || width > 24)
        return 0;
    // The four bytes from the one that holds the position on, zeros past the span: with the bits
    // of the first byte before the position shifted out, at least 25 bits are left.
    std::uint32_t word = 0;
    const std::size_t first = position_ / 8;
    if (first + 4 <= bytes_.size()) {
        word = std::uint32_t{bytes_[first]} << 24 | std::uint32_t{bytes_[first + 1]} << 16 |
               std::uint32_t{bytes_[first + 2]} << 8 | std::uint32_t{bytes_[first + 3]};
    } else {
        for (std::size_t byte = first; byte < first + 4; ++byte)
            word = word << 8 | (byte < bytes_.size() ? bytes_[byte] : 0u);
    }
    word <<= position_ % 8;
    std::uint32_t value = word >> (32 - width);
    const auto count = static_cast<std::size_t>(width);
    if (count > remaining())
        value &= ~((1u << (count - remaining())) - 1u); // the bits past the limit
    return value;
}

inline std::optional<int> BitCursor::bit() {
    if (position_ >= limit_)
        return std::nullopt;
    const int value = bytes_[position_ / 8] >> (7 - position_ % 8) & 1;
    ++position_;
    return value;
}

inline bool BitCursor::skip(std::size_t count) {
    if (count > remaining())
        return false;
    position_ += count;
    return true;
}

} // namespace mpeg
