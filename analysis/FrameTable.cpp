#include "analysis/FrameTable.h"

#include "analysis/HeaderLayout.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace mpeg {

namespace {

// The longest line: two 64-bit and six 32-bit numbers with their signs, the longest mode and CRC
// texts ("Dual-Channel", "failed"), "yes" twice, eleven separators and the line break.
constexpr std::size_t MaxLineLength = 2 * 20 + 6 * 11 + 12 + 6 + 2 * 3 + 11 + 1;

// Writes into a buffer that has room for a whole line.
class LineWriter {
public:
    explicit LineWriter(char* begin)
        : end_(begin) {}

    template <class Number> void number(Number value) {
        // The digits and a sign: as many as the longest number of the type needs, no more.
        end_ = std::to_chars(end_, end_ + std::numeric_limits<Number>::digits10 + 2, value).ptr;
    }
    void text(std::string_view value) { end_ = std::copy(value.begin(), value.end(), end_); }
    void character(char value) { *end_++ = value; }
    char* end() const { return end_; }

private:
    char* end_;
};

std::string_view yesNoLower(bool value) {
    return value ? "yes" : "no";
}

} // namespace

std::string_view crcText(CrcState crc) {
    switch (crc) {
    case CrcState::Ok:
        return "ok";
    case CrcState::Failed:
        return "failed";
    case CrcState::None:
        break;
    }
    return "-";
}

std::string_view crcJsonText(CrcState crc) {
    // Differs from the text only for None, where the table shows "-" and JSON says "none".
    return crc == CrcState::None ? "none" : crcText(crc);
}

std::string frameTableHeader(char separator) {
    std::string line;
    for (std::size_t i = 0; i < FrameColumns.size(); ++i) {
        if (i > 0)
            line += separator;
        line += FrameColumns[i];
    }
    line += '\n';
    return line;
}

// The line is put together in a buffer on the stack and appended at once: appending each field
// and separator to the string on its own takes longer than the digits do.
void appendFrameLine(std::string& out, const FrameRecord& record, char separator) {
    std::array<char, MaxLineLength> line{};
    LineWriter writer(line.data());
    writer.number(record.number);
    writer.character(separator);
    writer.number(record.offset);
    writer.character(separator);
    writer.number(record.length);
    writer.character(separator);
    writer.number(record.bitrate);
    writer.character(separator);
    writer.text(modeName(record.mode));
    writer.character(separator);
    writer.text(yesNoLower(record.padding));
    writer.character(separator);
    writer.text(crcText(record.crc));
    writer.character(separator);
    writer.text(yesNoLower(record.info));
    for (const int value :
         {record.mainDataBegin, record.mainDataBytes, record.reservoir, record.unusedBytes}) {
        writer.character(separator);
        if (record.layer3)
            writer.number(value);
        else
            writer.character('-');
    }
    writer.character('\n');
    out.append(line.data(), writer.end());
}

} // namespace mpeg
