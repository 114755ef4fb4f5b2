#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace mpeg {

class InputFile;

// Reads a file in large chunks and hands it out in small pieces, so that reading a
// 417-byte block is a copy, not a call into the system. The buffer is allocated once.
class BufferedReader {
public:
    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 20;

    explicit BufferedReader(InputFile& file, std::size_t capacity = DefaultCapacity);

    // A reader that hands out `readAlready` first, bytes that were read from the file before (a
    // pipe cannot give them again), and then what the file holds from its position on. At most
    // `capacity` bytes.
    BufferedReader(InputFile& file, std::span<const std::uint8_t> readAlready,
                   std::size_t capacity = DefaultCapacity);

    // Reads up to `count` bytes; fewer arrive only when the file ends.
    std::size_t read(std::uint8_t* destination, std::size_t count);

    // The next `count` bytes (fewer only when the file ends), where they lie in the buffer when
    // they lie there whole, and otherwise read into `spare`, which has room for `count`. The
    // bytes stay valid until the next call.
    std::span<const std::uint8_t> next(std::size_t count, std::uint8_t* spare) {
        if (end_ - begin_ >= count) {
            const std::uint8_t* bytes = buffer_.get() + begin_;
            begin_ += count;
            return {bytes, count};
        }
        return {spare, read(spare, count)};
    }

private:
    InputFile& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

} // namespace mpeg
