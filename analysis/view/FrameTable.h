#pragma once

#include "analysis/walk/FrameRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mpeg {

// The per-frame table as every front end shows it (the command line's --frames as text and JSON,
// the window's table and its CSV export): one row per frame, the columns of FrameColumns in their
// order, each written from the record by the same code. A new column is one row of the table.

// How a column's cells are written.
enum class CellKind : std::uint8_t {
    Number, // digits
    Word,   // a word: the mode, the CRC state
    Flag,   // "yes"/"no" as text, true/false in JSON
    Layer3, // digits in Layer III frames; "-" in text and null in JSON in the other layers
    Judged, // "yes"/"no" as text, true/false in JSON, where judged; "-" and null where not
};

// One cell's value.
struct Cell {
    std::int64_t number = 0;
    std::string_view word;
    bool flag = false;
    bool absent = false;       // a Layer III column of a frame of another layer; not judged
    std::string_view jsonWord; // the word in JSON where it differs from the text's
};

struct FrameColumn {
    std::string_view key;     // the text and CSV column name, and the JSON key
    std::string_view heading; // over the window's table column, in German
    CellKind kind;
    std::string_view widest; // the widest cell the column may hold, for sizing a view's column
    Cell (*cell)(std::int64_t number, const FrameRecord& record);
};

std::string_view crcText(CrcState crc);     // "-", "ok", "failed"
std::string_view crcJsonText(CrcState crc); // "none", "ok", "failed"

inline constexpr std::size_t FrameColumnCount = 14;
extern const std::array<FrameColumn, FrameColumnCount> FrameColumns;

// The column names joined by `separator`, and a line break.
std::string frameTableHeader(char separator);

// Appends the frame's line, its cells joined by `separator`, and a line break. Allocates nothing
// once `out` has room: a caller that writes millions of lines reuses one string.
void appendFrameLine(std::string& out, const FrameRecord& record, char separator);

// Appends one cell as the text line has it.
void appendCell(std::string& out, const FrameColumn& column, const FrameRecord& record);

// Appends the frame's JSON members, from "frame" to the last column, without braces.
void appendFrameJson(std::string& out, const FrameRecord& record);

} // namespace mpeg
