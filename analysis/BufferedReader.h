#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mpeg {

class InputFile;

// Reads a file in large chunks and hands it out in small pieces, so that reading a
// 417-byte block is a copy, not a call into the system. The buffer is allocated once.
class BufferedReader {
public:
    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 20;

    explicit BufferedReader(InputFile& file, std::size_t capacity = DefaultCapacity);

    // Reads up to `count` bytes; fewer arrive only when the file ends.
    std::size_t read(std::uint8_t* destination, std::size_t count);

private:
    InputFile& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

} // namespace mpeg
