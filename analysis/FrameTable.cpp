#include "analysis/FrameTable.h"

#include "analysis/HeaderLayout.h"

#include <charconv>
#include <cstdint>

namespace mpeg {

namespace {

template <class Number> void appendNumber(std::string& out, Number value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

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

void appendFrameLine(std::string& out, const FrameRecord& record, char separator) {
    appendNumber(out, record.number);
    out += separator;
    appendNumber(out, record.offset);
    out += separator;
    appendNumber(out, record.length);
    out += separator;
    appendNumber(out, record.bitrate);
    out += separator;
    out += modeName(record.mode);
    out += separator;
    out += yesNoLower(record.padding);
    out += separator;
    out += crcText(record.crc);
    out += separator;
    out += yesNoLower(record.info);
    for (const int value :
         {record.mainDataBegin, record.mainDataBytes, record.reservoir, record.unusedBytes}) {
        out += separator;
        if (record.layer3)
            appendNumber(out, value);
        else
            out += '-';
    }
    out += '\n';
}

} // namespace mpeg
