/*
 * Turns frame records into lines of text or JSON members, driven by the one table FrameColumns.
 * For each column a small function makes a Cell from the record, and the column's kind then tells
 * CellWriter which member of the cell to read and how to write it. The header, the text line and
 * the JSON members walk the same table, so their columns agree in order and keys. CellWriter does
 * not check for room: each function that uses it sizes a stack buffer for the longest output and
 * appends the written part to the caller's string.
 */
#include "analysis/view/FrameTable.h"

#include "analysis/format/HeaderLayout.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace mpeg {

namespace {

Cell number(std::int64_t value) {
    Cell cell;
    cell.number = value;
    return cell;
}
// An empty jsonWord means that text and JSON use the same word.
Cell word(std::string_view value, std::string_view jsonWord = {}) {
    Cell cell;
    cell.word = value;
    cell.jsonWord = jsonWord;
    return cell;
}
Cell flag(bool value) {
    Cell cell;
    cell.flag = value;
    return cell;
}
// A frame that was not checked is marked absent, so that it shows as a dash or null and not as
// undamaged.
Cell judged(DamageState state) {
    Cell cell = flag(state == DamageState::Damaged);
    cell.absent = state == DamageState::NotChecked;
    return cell;
}
// The number is set even for other layers; absent is what keeps the writer from showing it.
Cell layer3(const FrameRecord& record, int value) {
    Cell cell = number(value);
    cell.absent = !record.layer3;
    return cell;
}

// The longest cell: a 64-bit number with its sign; the longest word, "Dual-Channel".
constexpr std::size_t MaxCellLength = 20;

// Writes into a buffer that has room for a whole line.
class CellWriter {
public:
    // The buffer stays the caller's and must outlive the writer, which keeps only the position
    // where the next character goes.
    explicit CellWriter(char* begin)
        : end_(begin) {}

    void number(std::int64_t value) {
        // digits10 is 18 for 64 bits, but the largest values have 19 digits; with the sign that
        // makes 20, so the conversion always has the room it needs.
        end_ = std::to_chars(end_, end_ + std::numeric_limits<std::int64_t>::digits10 + 2, value).ptr;
    }
    void text(std::string_view value) { end_ = std::copy(value.begin(), value.end(), end_); }
    void character(char value) { *end_++ = value; }
    char* end() const { return end_; }

    // The cell as the text line has it.
    void textCell(const FrameColumn& column, const Cell& cell) {
        // The kind must fit what the column's function has set: a Number column reads cell.number
        // even if only cell.word was filled. A new kind needs a case here and in jsonCell, or its
        // cell is left blank.
        switch (column.kind) {
        case CellKind::Number:
            number(cell.number);
            return;
        case CellKind::Word:
            text(cell.word);
            return;
        case CellKind::Flag:
            text(cell.flag ? "yes" : "no");
            return;
        case CellKind::Layer3:
            // The dash keeps the column in place, so that later cells do not move up under the
            // wrong heading.
            if (cell.absent)
                character('-');
            else
                number(cell.number);
            return;
        case CellKind::Judged:
            if (cell.absent)
                character('-');
            else
                text(cell.flag ? "yes" : "no");
            return;
        }
    }

    // The cell as a JSON value: words quoted (they are plain ASCII), flags as booleans, absent
    // Layer III values as null.
    void jsonCell(const FrameColumn& column, const Cell& cell) {
        // Unlike a text cell, a missing case here would leave a key without a value, which is not
        // valid JSON.
        switch (column.kind) {
        case CellKind::Number:
            number(cell.number);
            return;
        case CellKind::Word:
            character('"');
            // Nothing is escaped, so a word with a quote or backslash in it would break the JSON.
            text(cell.jsonWord.empty() ? cell.word : cell.jsonWord);
            character('"');
            return;
        case CellKind::Flag:
            text(cell.flag ? "true" : "false");
            return;
        case CellKind::Layer3:
            if (cell.absent)
                text("null");
            else
                number(cell.number);
            return;
        case CellKind::Judged:
            if (cell.absent)
                text("null");
            else
                text(cell.flag ? "true" : "false");
            return;
        }
    }

private:
    char* end_;
};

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
    // Reached for None and for a value outside the enumeration, which a cast from stored bits
    // could give.
    return "-";
}

std::string_view crcJsonText(CrcState crc) {
    // Only the missing CRC differs between the two outputs: a dash in text, "none" in JSON.
    return crc == CrcState::None ? "none" : crcText(crc);
}

// The order here is the order of the output, and the keys are both the header's names and the JSON
// member names, so renaming or moving an entry changes what readers of either see.
// FrameColumnCount must equal the number of entries: a larger count would leave blank columns at
// the end that the loops below still visit.
const std::array<FrameColumn, FrameColumnCount> FrameColumns{{
    {"frame", "Frame", CellKind::Number, "0000000",
     [](std::int64_t n, const FrameRecord&) {
         return number(n);
     }},
    {"offset", "Offset", CellKind::Number, "00000000000",
     [](std::int64_t, const FrameRecord& r) {
         return number(r.offset);
     }},
    {"length", "Länge", CellKind::Number, "0000",
     [](std::int64_t, const FrameRecord& r) {
         return number(r.length);
     }},
    {"bitrate", "Bitrate", CellKind::Number, "0000",
     [](std::int64_t, const FrameRecord& r) {
         return number(r.bitrate);
     }},
    {"mode", "Modus", CellKind::Word, "Dual-Channel",
     [](std::int64_t, const FrameRecord& r) {
         return word(modeName(r.mode));
     }},
    {"padding", "Padding", CellKind::Flag, "yes",
     [](std::int64_t, const FrameRecord& r) {
         return flag(r.padding);
     }},
    {"crc", "CRC", CellKind::Word, "failed",
     [](std::int64_t, const FrameRecord& r) {
         return word(crcText(r.crc), crcJsonText(r.crc));
     }},
    {"info", "Info", CellKind::Flag, "yes",
     [](std::int64_t, const FrameRecord& r) {
         return flag(r.info);
     }},
    {"mainDataBegin", "main_data_begin", CellKind::Layer3, "000",
     [](std::int64_t, const FrameRecord& r) {
         return layer3(r, r.mainDataBegin);
     }},
    {"mainDataBytes", "Main-Data-Bytes", CellKind::Layer3, "0000",
     [](std::int64_t, const FrameRecord& r) {
         return layer3(r, r.mainDataBytes);
     }},
    {"reservoir", "Reservoir", CellKind::Layer3, "000",
     [](std::int64_t, const FrameRecord& r) {
         return layer3(r, r.reservoir);
     }},
    {"unusedBytes", "Ungenutzt", CellKind::Layer3, "0000",
     [](std::int64_t, const FrameRecord& r) {
         return layer3(r, r.unusedBytes);
     }},
    {"damaged", "Beschädigt", CellKind::Judged, "yes",
     [](std::int64_t, const FrameRecord& r) {
         return judged(r.damaged);
     }},
    // In Hz, where the look inside measured it (an intact Layer III frame).
    {"codedBandwidth", "Bandbreite", CellKind::Layer3, "00000",
     [](std::int64_t, const FrameRecord& r) {
         Cell cell = number(r.codedHz);
         // Absence hangs on the measurement here, not on the layer as in layer3(): a Layer III
         // frame that was not measured carries a negative value and shows as a dash too.
         cell.absent = r.codedHz < 0;
         return cell;
     }},
}};

std::string frameTableHeader(char separator) {
    std::string line;
    for (std::size_t i = 0; i < FrameColumns.size(); ++i) {
        // Separators stand only between columns, as in appendFrameLine, so header and lines split
        // into the same number of fields.
        if (i > 0)
            line += separator;
        line += FrameColumns[i].key;
    }
    line += '\n';
    return line;
}

// The line is put together in a buffer on the stack and appended at once: appending each cell
// and separator to the string on its own takes longer than the digits do.
void appendFrameLine(std::string& out, const FrameRecord& record, char separator) {
    // Room for the longest cell and a separator per column, plus the newline. With 14 columns that
    // is 14 * 21 + 1 = 295 characters, where the longest line needs 280 + 13 + 1 = 294. A column
    // with longer words needs a larger MaxCellLength.
    std::array<char, FrameColumnCount*(MaxCellLength + 1) + 1> line{};
    CellWriter writer(line.data());
    for (std::size_t i = 0; i < FrameColumns.size(); ++i) {
        if (i > 0)
            writer.character(separator);
        writer.textCell(FrameColumns[i], FrameColumns[i].cell(record.number, record));
    }
    writer.character('\n');
    // Only the part up to end() is copied; the rest of the buffer is unused filler.
    out.append(line.data(), writer.end());
}

// Gives the same text as the cell has in appendFrameLine, but without separator or newline.
void appendCell(std::string& out, const FrameColumn& column, const FrameRecord& record) {
    std::array<char, MaxCellLength + 1> cell{};
    CellWriter writer(cell.data());
    writer.textCell(column, column.cell(record.number, record));
    out.append(cell.data(), writer.end());
}

// Appends the members alone, without the braces round them, which are left to the caller. Of the
// 24 extra characters per column, 4 go to the comma, quotes and colon, and up to 2 to the quotes
// round a word; a much longer key would need more.
void appendFrameJson(std::string& out, const FrameRecord& record) {
    // Keys, quotes, colons and commas besides the cells.
    std::array<char, FrameColumnCount*(MaxCellLength + 24)> members{};
    CellWriter writer(members.data());
    for (std::size_t i = 0; i < FrameColumns.size(); ++i) {
        const FrameColumn& column = FrameColumns[i];
        // The first member has no comma before it, so the output starts directly with a key.
        writer.text(i == 0 ? "\"" : ",\"");
        writer.text(column.key);
        writer.text("\":");
        writer.jsonCell(column, column.cell(record.number, record));
    }
    out.append(members.data(), writer.end());
}

} // namespace mpeg
