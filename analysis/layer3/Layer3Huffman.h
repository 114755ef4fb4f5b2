#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace mpeg::layer3 {

// One Huffman code of Layer III main data (the tables of Layer3HuffmanTables.h) as the decoder's
// lookup finds it: what the bits of the code and the fields behind it are, without the values'
// signs or linbits themselves.
struct HuffmanCode {
    int length = 0;  // hlen: the code's own bits, 1 to 19
    int signs = 0;   // values other than 0: each is followed by a sign bit
    int escapes = 0; // values of 15 in a pair table: in tables 16 to 31 each has linbits bits
    int x = 0;       // a pair's x and y, 0 to 15; a quadruple's v, w, x, y as bits 3 to 0 of x
    int y = 0;
};

// The code that `bits` begins with (its most significant bit first; at least 19 bits of it valid)
// in big_values table `table` (1 to 31 but 4 and 14) or count1 table `table` (0 for A, 1 for B).
// Every table fills its code space, so every bit pattern begins with exactly one code; a table
// that does not exist gives a code of length 0.
HuffmanCode pairCode(int table, std::uint64_t bits);
HuffmanCode quadCode(int table, std::uint64_t bits);

// The Huffman part of one granule and channel as a check reads it: only where each code ends,
// from bit `position` of `data` (the first byte's most significant bit is bit 0), never reading
// past the span. Each code is looked up by its first bits in tables made at compile time from the
// standard's rows, with its sign bits and, in tables 16 to 31, its linbits counted in: one lookup,
// rarely two, per pair or quadruple.

// Where `pairs` big_values codes of table `table` (which exists), with their linbits and sign bits,
// end; nothing when they run past bit `limit` (at most the span's bits). Table 0 codes nothing.
std::optional<std::size_t> skipPairs(std::span<const std::uint8_t> data, std::size_t position,
                                     std::size_t limit, int table, int pairs);

// Where count1 quadruples end: after the last one read, and where that one began.
struct QuadEnd {
    std::size_t position = 0; // past the limit when the last one crosses it
    std::size_t last = 0;     // where the last one began; `position` when none was read
    int read = 0;             // quadruples read, the one that crosses the limit included
    // The last quadruple's values v, w, x, y as bits 3 to 0 (1 where the value is not 0); 0 when
    // none was read or the last one crosses the limit.
    int lastValues = 0;
};

// count1 quadruples of table `table` (0 or 1) with their sign bits, from `position` on until
// `limit` is reached, one crosses it, or `quadruples` of them are read.
QuadEnd skipQuads(std::span<const std::uint8_t> data, std::size_t position, std::size_t limit, int table,
                  int quadruples);

// The same codes read for their values, where a decoder needs them: each value's magnitude (its
// sign bit is passed over), linbits added, into `values`, two per pair and four per quadruple, in
// the order of the lines. They end where skipPairs and skipQuads end.
std::optional<std::size_t> readPairs(std::span<const std::uint8_t> data, std::size_t position,
                                     std::size_t limit, int table, int pairs, std::uint16_t* values);
// A quadruple that crosses `limit` is not written: decoders drop it.
QuadEnd readQuads(std::span<const std::uint8_t> data, std::size_t position, std::size_t limit, int table,
                  int quadruples, std::uint16_t* values);

} // namespace mpeg::layer3
