/*
 * Serves reads from one buffer that is refilled from the file only once it is used up. The unread
 * bytes lie between begin_ and end_, and both constructors and refills keep end_ within the
 * capacity.
 */
#include "analysis/io/BufferedReader.h"

#include "analysis/io/InputFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mpeg {

BufferedReader::BufferedReader(InputFile& file, std::size_t capacity)
    : file_(file)
    , buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity))
    , capacity_(capacity) {}

BufferedReader::BufferedReader(InputFile& file, std::span<const std::uint8_t> readAlready,
                               std::size_t capacity)
    : BufferedReader(file, capacity) {
    if (readAlready.size() > capacity_)
        throw std::length_error("BufferedReader: more bytes read already than the buffer holds");
    std::copy(readAlready.begin(), readAlready.end(), buffer_.get());
    end_ = readAlready.size();
}

std::size_t BufferedReader::read(std::uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // A refill may bring fewer bytes than asked, so the loop goes on until the count is met;
        // only an empty refill ends it early.
        if (begin_ == end_) {
            begin_ = 0;
            end_ = file_.readSome(buffer_.get(), capacity_);
            if (end_ == 0)
                break;
        }
        const std::size_t piece = std::min(count - done, end_ - begin_);
        std::memcpy(destination + done, buffer_.get() + begin_, piece);
        begin_ += piece;
        done += piece;
    }
    return done;
}

} // namespace mpeg
