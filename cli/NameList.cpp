/*
 * Cuts a stream of bytes into names with one buffer: next() looks for the separator from begin_ on
 * and calls readMore() only when none is buffered, so names that have already arrived go out
 * without another read. Bytes before begin_ are used up and stay until the next read erases them.
 * skippingRest_ lives on between calls of next(): set when a long name was cut, it makes
 * everything up to the next separator vanish.
 */
#include "cli/NameList.h"

#include <utility>

namespace cli {

namespace {

// Bytes asked for at a time; a pipe hands over at most what it holds.
constexpr std::size_t PieceSize = std::size_t{16} << 10;

} // namespace

NameList::NameList(ReadSome readSome, char separator, std::stop_token stop)
    : readSome_(std::move(readSome))
    , separator_(separator)
    , stop_(std::move(stop)) {}

std::optional<std::string> NameList::next() {
    // Every turn looks: neither endless empty names nor an endless line may keep a stop unseen.
    for (;;) {
        if (stop_.stop_requested())
            return std::nullopt;
        const std::size_t end = buffer_.find(separator_, begin_);
        if (end != std::string::npos) {
            std::string name = buffer_.substr(begin_, end - begin_);
            begin_ = end + 1;
            // The exchange stands first, so that this separator clears the flag even when the
            // dropped rest is empty; the name after it counts again.
            if (std::exchange(skippingRest_, false) || name.empty())
                continue;
            return name;
        }
        if (skippingRest_) {
            buffer_.clear();
            begin_ = 0;
        } else if (buffer_.size() - begin_ >= MaxNameLength) {
            std::string name = buffer_.substr(begin_, MaxNameLength);
            buffer_.clear();
            begin_ = 0;
            skippingRest_ = true;
            return name;
        }
        if (!readMore()) {
            std::string name = buffer_.substr(begin_);
            buffer_.clear();
            begin_ = 0;
            if (std::exchange(skippingRest_, false) || name.empty())
                return std::nullopt;
            return name;
        }
    }
}

bool NameList::readMore() {
    if (ended_)
        return false;
    // At most MaxNameLength - 1 bytes of an unfinished name remain here, so the buffer never
    // exceeds 65535 + 16384 bytes.
    buffer_.erase(0, begin_);
    begin_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + PieceSize);
    std::size_t got = 0;
    try {
        got = readSome_(buffer_.data() + kept, PieceSize);
    } catch (...) {
        buffer_.resize(kept);
        // The reader is not called again after an error: a later next() still hands out what is
        // buffered, then nothing.
        ended_ = true;
        throw;
    }
    buffer_.resize(kept + got);
    ended_ = got == 0;
    return !ended_;
}

} // namespace cli
