#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace cli {

// The names in a list of file names, one after another, read as they are needed: a name is
// handed out as soon as its separator has arrived, so that a list that another program writes
// into a pipe is worked off while it is being written.
//
// Names are bytes. Only the separator ends one: blanks, carriage returns and every other byte
// belong to the name. Empty names (two separators in a row, or one at the end) are skipped; the
// last name needs no separator after it.
//
// A list may never yield a name (/dev/zero gives endless empty names, or one endless line): a stop
// request ends it between two reads, as if the list had ended there. A read that waits for ever
// (a pipe whose writer stays silent) cannot see it.
class NameList {
public:
    // Reads what is there, at most `count` bytes, waiting only when nothing is; 0 at the end of
    // the list only. May throw the reader's error, which then passes through next().
    using ReadSome = std::function<std::size_t(char* destination, std::size_t count)>;

    // No file name is this long on any system (Linux takes at most PATH_MAX, 4096 bytes); a
    // longer one is cut here, so that a list without separators cannot fill the memory. What is
    // cut off up to the next separator is dropped, and opening the shortened name fails as a name
    // that is too long does (ENAMETOOLONG).
    static constexpr std::size_t MaxNameLength = std::size_t{64} << 10;

    NameList(ReadSome readSome, char separator, std::stop_token stop = {});

    // The next name, or nothing at the end of the list or after a stop request.
    std::optional<std::string> next();

private:
    // Reads one more piece into the buffer; false at the end of the list.
    bool readMore();

    ReadSome readSome_;
    char separator_;
    std::stop_token stop_;
    std::string buffer_;
    std::size_t begin_ = 0;
    bool ended_ = false;
    bool skippingRest_ = false;
};

} // namespace cli
