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

} // namespace mpeg
