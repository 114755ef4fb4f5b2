#include "cli/Console.h"

#include <ostream>
#include <utility>

namespace cli {

Console::Console(std::ostream& out, std::ostream& err)
    : out_(out)
    , err_(err) {
    pending_.reserve(PieceSize + 256);
}

void Console::write(std::string_view text) {
    pending_.append(text);
    if (pending_.size() >= PieceSize)
        writePending();
}

void Console::error(std::string_view line) {
    flush();
    clearProgress();
    err_ << line << '\n';
    err_.flush();
}

void Console::progress(std::string_view text) {
    if (text == shownProgress_)
        return;
    // Carriage return and blanks rather than terminal control codes: they work on every console.
    err_ << '\r' << text;
    if (text.size() < shownProgress_.size())
        err_ << std::string(shownProgress_.size() - text.size(), ' ') << '\r' << text;
    err_.flush();
    shownProgress_ = text;
}

void Console::clearProgress() {
    if (shownProgress_.empty())
        return;
    err_ << '\r' << std::string(shownProgress_.size(), ' ') << '\r';
    err_.flush();
    shownProgress_.clear();
}

void Console::separate(std::string_view first, std::string_view later) {
    write(std::exchange(separated_, true) ? later : first);
}

void Console::flush() {
    writePending();
    out_.flush();
    if (!out_)
        throw WriteFailed();
}

void Console::writePending() {
    if (pending_.empty())
        return;
    clearProgress();
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    // The progress line may follow on the same terminal, so the text must be there first.
    out_.flush();
    pending_.clear();
    if (!out_)
        throw WriteFailed();
}

} // namespace cli
