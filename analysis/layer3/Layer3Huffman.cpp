#include "analysis/layer3/Layer3Huffman.h"

#include "analysis/layer3/Layer3HuffmanTables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

namespace mpeg::layer3 {

namespace {

// A lookup table of one code table, made at compile time from its rows: the next RootBits bits of
// the stream index the root; an entry there is either a code (all codes that short) or a pointer to
// a second-level table indexed by the bits after the root's, as many as the longest code under that
// prefix needs. Where a code and its sign bits leave room in the root's bits for a whole second
// code, the entry tells of both: a quiet region of short codes goes two codes a lookup. One 32-bit
// entry:
//
//   a code:     bits 0-4 hlen, 5-9 hlen and the sign bits, 10-11 escapes, 12-15 x, 16-19 y;
//               with bit 27 set, bits 20-24 the bits of both codes and their signs, 25-26 the
//               second code's escapes (the first has none: linbits would stand between them)
//   a pointer:  bit 31 set, bits 0-15 where the second-level table starts, 16-20 its index bits
//
// An entry of 0 is no code: no table leaves one, since each fills its code space.
constexpr int RootBits = 10;
constexpr std::size_t RootSize = std::size_t{1} << RootBits;
constexpr int LongestCode = 19;
constexpr std::uint32_t PointerBit = 1u << 31;
constexpr std::uint32_t TwoCodesBit = 1u << 27;

constexpr std::uint32_t codeEntry(int length, int signs, int escapes, int x, int y) {
    return static_cast<std::uint32_t>(length) | static_cast<std::uint32_t>(length + signs) << 5 |
           static_cast<std::uint32_t>(escapes) << 10 | static_cast<std::uint32_t>(x) << 12 |
           static_cast<std::uint32_t>(y) << 16;
}
constexpr std::uint32_t entryOf(const PairCode& row) {
    const int signs = (row.x != 0 ? 1 : 0) + (row.y != 0 ? 1 : 0);
    const int escapes = (row.x == 15 ? 1 : 0) + (row.y == 15 ? 1 : 0);
    return codeEntry(row.length, signs, escapes, row.x, row.y);
}
constexpr std::uint32_t entryOf(const QuadCode& row) {
    return codeEntry(row.length, row.v + row.w + row.x + row.y, 0,
                     row.v << 3 | row.w << 2 | row.x << 1 | row.y, 0);
}

constexpr int lengthOf(std::uint32_t entry) {
    return static_cast<int>(entry & 31);
}
constexpr int bitsOf(std::uint32_t entry) {
    return static_cast<int>(entry >> 5 & 31);
}
constexpr int escapesOf(std::uint32_t entry) {
    return static_cast<int>(entry >> 10 & 3);
}
constexpr int bothBitsOf(std::uint32_t entry) {
    return static_cast<int>(entry >> 20 & 31);
}
constexpr int secondEscapesOf(std::uint32_t entry) {
    return static_cast<int>(entry >> 25 & 3);
}
// The first code's fields alone.
constexpr std::uint32_t firstCodeOf(std::uint32_t entry) {
    return entry & 0xFFFFF;
}

// The code word as a number, its first bit the most significant.
constexpr std::uint32_t codeWord(std::string_view bits) {
    return std::accumulate(bits.begin(), bits.end(), 0u,
                           [](std::uint32_t word, char bit) { return word << 1 | (bit == '1' ? 1u : 0u); });
}

// For each root prefix, the index bits of its second-level table: the longest code under it less
// the root's bits, 0 where every code under it ends within the root.
template <typename Rows> constexpr std::array<int, RootSize> secondLevelBits(const Rows& rows) {
    std::array<int, RootSize> bits{};
    for (const auto& row : rows) {
        const int beyond = row.length - RootBits;
        if (beyond > 0) {
            const auto prefix = static_cast<std::size_t>(codeWord(row.bits) >> beyond);
            bits[prefix] = std::max(bits[prefix], beyond);
        }
    }
    return bits;
}

template <const auto& Rows> constexpr std::size_t lookupSize() {
    const std::array<int, RootSize> second = secondLevelBits(Rows);
    return std::accumulate(second.begin(), second.end(), RootSize, [](std::size_t size, int bits) {
        return size + (bits > 0 ? std::size_t{1} << bits : 0);
    });
}

template <const auto& Rows> constexpr auto makeLookup() {
    std::array<std::uint32_t, lookupSize<Rows>()> lookup{};
    const std::array<int, RootSize> second = secondLevelBits(Rows);
    std::array<std::size_t, RootSize> start{};
    std::size_t next = RootSize;
    for (std::size_t prefix = 0; prefix < RootSize; ++prefix) {
        if (second[prefix] == 0)
            continue;
        start[prefix] = next;
        lookup[prefix] =
            PointerBit | static_cast<std::uint32_t>(next) | static_cast<std::uint32_t>(second[prefix]) << 16;
        next += std::size_t{1} << second[prefix];
    }
    // A code fills every entry whose index begins with it.
    for (const auto& row : Rows) {
        const std::uint32_t word = codeWord(row.bits);
        const int beyond = row.length - RootBits;
        const std::size_t first = beyond <= 0
                                      ? std::size_t{word} << -beyond
                                      : start[word >> beyond] + (std::size_t{word & ((1u << beyond) - 1)}
                                                                 << (second[word >> beyond] - beyond));
        const std::size_t count = std::size_t{1} << (beyond <= 0 ? -beyond : second[word >> beyond] - beyond);
        std::fill_n(lookup.begin() + static_cast<std::ptrdiff_t>(first), count, entryOf(row));
    }
    // A second code that the root's bits hold whole after the first and its signs.
    for (std::size_t index = 0; index < RootSize; ++index) {
        const std::uint32_t entry = lookup[index];
        const int used = bitsOf(entry);
        if ((entry & PointerBit) != 0 || escapesOf(entry) > 0 || used >= RootBits)
            continue;
        const std::uint32_t following = lookup[(index << used) & (RootSize - 1)];
        if ((following & PointerBit) != 0 || lengthOf(following) > RootBits - used)
            continue;
        lookup[index] = entry | TwoCodesBit | static_cast<std::uint32_t>(used + bitsOf(following)) << 20 |
                        static_cast<std::uint32_t>(escapesOf(following)) << 25;
    }
    return lookup;
}

struct Lookup {
    const std::uint32_t* entries = nullptr; // none for table 0 and the tables that do not exist
};

template <const auto& Rows> struct LookupOf {
    static constexpr auto Entries = makeLookup<Rows>();
    static constexpr Lookup lookup() { return {Entries.data()}; }
};

// Tables 16 to 23 share one code table and 24 to 31 another; they differ in linbits only.
constexpr std::array<Lookup, 32> PairLookups{{
    {},
    LookupOf<PairTable1>::lookup(),
    LookupOf<PairTable2>::lookup(),
    LookupOf<PairTable3>::lookup(),
    {},
    LookupOf<PairTable5>::lookup(),
    LookupOf<PairTable6>::lookup(),
    LookupOf<PairTable7>::lookup(),
    LookupOf<PairTable8>::lookup(),
    LookupOf<PairTable9>::lookup(),
    LookupOf<PairTable10>::lookup(),
    LookupOf<PairTable11>::lookup(),
    LookupOf<PairTable12>::lookup(),
    LookupOf<PairTable13>::lookup(),
    {},
    LookupOf<PairTable15>::lookup(),
    LookupOf<PairTable16>::lookup(),
    LookupOf<PairTable16>::lookup(),
    LookupOf<PairTable16>::lookup(),
    LookupOf<PairTable16>::lookup(),
    LookupOf<PairTable16>::lookup(),
    LookupOf<PairTable16>::lookup(),
    LookupOf<PairTable16>::lookup(),
    LookupOf<PairTable16>::lookup(),
    LookupOf<PairTable24>::lookup(),
    LookupOf<PairTable24>::lookup(),
    LookupOf<PairTable24>::lookup(),
    LookupOf<PairTable24>::lookup(),
    LookupOf<PairTable24>::lookup(),
    LookupOf<PairTable24>::lookup(),
    LookupOf<PairTable24>::lookup(),
    LookupOf<PairTable24>::lookup(),
}};
constexpr std::array<Lookup, 2> QuadLookups{{LookupOf<QuadTableA>::lookup(), LookupOf<QuadTableB>::lookup()}};

// The entry of the code that `bits` begins with.
constexpr std::uint32_t find(const Lookup& lookup, std::uint64_t bits) {
    std::uint32_t entry = lookup.entries[bits >> (64 - RootBits)];
    if ((entry & PointerBit) != 0) [[unlikely]] {
        const auto second = static_cast<int>(entry >> 16 & 31);
        entry = lookup.entries[(entry & 0xFFFF) + ((bits << RootBits) >> (64 - second))];
    }
    return entry;
}

// Every code of a table found again through its lookup, whatever bits follow it.
template <const auto& Rows> constexpr bool findsEveryRow() {
    const Lookup lookup = LookupOf<Rows>::lookup();
    for (const auto& row : Rows) {
        for (const std::uint64_t after : {std::uint64_t{0}, ~std::uint64_t{0}}) {
            const std::uint64_t bits =
                std::uint64_t{codeWord(row.bits)} << (64 - row.length) | (after >> row.length);
            if (firstCodeOf(find(lookup, bits)) != entryOf(row))
                return false;
        }
    }
    return true;
}
static_assert(findsEveryRow<PairTable1>() && findsEveryRow<PairTable13>() && findsEveryRow<PairTable16>() &&
              findsEveryRow<PairTable24>() && findsEveryRow<QuadTableA>() && findsEveryRow<QuadTableB>());
static_assert(lookupSize<PairTable1>() == RootSize && lookupSize<QuadTableB>() == RootSize);
// Two codes a lookup: table 1's "1" (0, 0) twice, table B's "1111" (0, 0, 0, 0) and "0000"
// (1, 1, 1, 1) with four signs.
static_assert((LookupOf<PairTable1>::Entries[0b1100000000] & TwoCodesBit) != 0 &&
              bothBitsOf(LookupOf<PairTable1>::Entries[0b1100000000]) == 2);
static_assert(bothBitsOf(LookupOf<QuadTableB>::Entries[0b1111000000]) == 12);

// 64 bits of `data` from bit `position` on, the first the most significant; zeros past the span.
inline std::uint64_t bitsAt(std::span<const std::uint8_t> data, std::size_t position) {
    const std::size_t first = position / 8;
    std::uint64_t word = 0;
    if (first + 8 <= data.size()) [[likely]] {
        std::memcpy(&word, data.data() + first, sizeof word);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
    } else {
        for (std::size_t byte = first; byte < first + 8; ++byte)
            word = word << 8 | (byte < data.size() ? data[byte] : 0u);
    }
    // At least 57 bits are left: more than the longest code.
    return word << (position % 8);
}

HuffmanCode codeOf(std::uint32_t entry) {
    entry = firstCodeOf(entry);
    return {lengthOf(entry), bitsOf(entry) - lengthOf(entry), escapesOf(entry),
            static_cast<int>(entry >> 12 & 15), static_cast<int>(entry >> 16 & 15)};
}

} // namespace

static_assert(LongestCode <= 64 - 7, "a code and the bits before it in its byte fit one 64-bit word");

HuffmanCode pairCode(int table, std::uint64_t bits) {
    if (table < 0 || table >= static_cast<int>(PairLookups.size()))
        return {};
    const Lookup& lookup = PairLookups[static_cast<std::size_t>(table)];
    return lookup.entries == nullptr ? HuffmanCode{} : codeOf(find(lookup, bits));
}

HuffmanCode quadCode(int table, std::uint64_t bits) {
    if (table != 0 && table != 1)
        return {};
    return codeOf(find(QuadLookups[static_cast<std::size_t>(table)], bits));
}

std::optional<std::size_t> skipPairs(std::span<const std::uint8_t> data, std::size_t position,
                                     std::size_t limit, int table, int pairs) {
    if (table < 0 || table >= static_cast<int>(PairLookups.size()))
        return std::nullopt;
    const Lookup& lookup = PairLookups[static_cast<std::size_t>(table)];
    if (lookup.entries == nullptr)
        return table == 0 ? std::optional<std::size_t>(position) : std::nullopt;
    const auto linbits = static_cast<std::size_t>(PairTables[static_cast<std::size_t>(table)].linbits);
    while (pairs > 0) {
        const std::uint32_t entry = find(lookup, bitsAt(data, position));
        if (pairs >= 2 && (entry & TwoCodesBit) != 0) {
            position += static_cast<std::size_t>(bothBitsOf(entry)) +
                        static_cast<std::size_t>(secondEscapesOf(entry)) * linbits;
            pairs -= 2;
        } else {
            position += static_cast<std::size_t>(bitsOf(entry)) +
                        static_cast<std::size_t>(escapesOf(entry)) * linbits;
            --pairs;
        }
        if (position > limit)
            return std::nullopt;
    }
    return position;
}

std::optional<std::size_t> readPairs(std::span<const std::uint8_t> data, std::size_t position,
                                     std::size_t limit, int table, int pairs, std::uint16_t* values) {
    if (table < 0 || table >= static_cast<int>(PairLookups.size()))
        return std::nullopt;
    const Lookup& lookup = PairLookups[static_cast<std::size_t>(table)];
    if (lookup.entries == nullptr) {
        if (table != 0)
            return std::nullopt;
        std::fill_n(values, 2 * pairs, std::uint16_t{0});
        return position;
    }
    const int linbits = PairTables[static_cast<std::size_t>(table)].linbits;
    for (int pair = 0; pair < pairs; ++pair) {
        const std::uint32_t entry = firstCodeOf(find(lookup, bitsAt(data, position)));
        auto x = static_cast<std::uint16_t>(entry >> 12 & 15);
        auto y = static_cast<std::uint16_t>(entry >> 16 & 15);
        if (escapesOf(entry) == 0 || linbits == 0) {
            position += static_cast<std::size_t>(bitsOf(entry));
        } else {
            // The code, then each value's linbits and sign bit in turn.
            position += static_cast<std::size_t>(lengthOf(entry));
            for (std::uint16_t* value : {&x, &y}) {
                if (*value == 15) {
                    *value = static_cast<std::uint16_t>(
                        *value + (bitsAt(data, position) >> (64 - static_cast<unsigned>(linbits))));
                    position += static_cast<std::size_t>(linbits);
                }
                position += *value != 0 ? 1 : 0;
            }
        }
        if (position > limit)
            return std::nullopt;
        *values++ = x;
        *values++ = y;
    }
    return position;
}

QuadEnd readQuads(std::span<const std::uint8_t> data, std::size_t position, std::size_t limit, int table,
                  int quadruples, std::uint16_t* values) {
    QuadEnd end{position, position};
    if (table != 0 && table != 1)
        return end;
    const Lookup& lookup = QuadLookups[static_cast<std::size_t>(table)];
    while (quadruples > 0 && end.position < limit) {
        const std::uint32_t entry = firstCodeOf(find(lookup, bitsAt(data, end.position)));
        end.last = end.position;
        end.position += static_cast<std::size_t>(bitsOf(entry));
        --quadruples;
        ++end.read;
        if (end.position > limit) {
            end.lastValues = 0;
            break;
        }
        const unsigned vwxy = entry >> 12 & 15;
        end.lastValues = static_cast<int>(vwxy);
        for (unsigned bit = 4; bit-- > 0;)
            *values++ = static_cast<std::uint16_t>(vwxy >> bit & 1);
    }
    return end;
}

QuadEnd skipQuads(std::span<const std::uint8_t> data, std::size_t position, std::size_t limit, int table,
                  int quadruples) {
    QuadEnd end{position, position};
    if (table != 0 && table != 1)
        return end;
    const Lookup& lookup = QuadLookups[static_cast<std::size_t>(table)];
    const int asked = quadruples;
    while (quadruples > 0 && end.position < limit) {
        const std::uint32_t entry = find(lookup, bitsAt(data, end.position));
        const std::size_t second = end.position + static_cast<std::size_t>(bitsOf(entry));
        // The second quadruple is read only where the first leaves part2_3_length unused.
        if (quadruples >= 2 && (entry & TwoCodesBit) != 0 && second < limit) {
            end.last = second;
            end.position += static_cast<std::size_t>(bothBitsOf(entry));
            quadruples -= 2;
        } else {
            end.last = end.position;
            end.position = second;
            --quadruples;
        }
    }
    end.read = asked - quadruples;
    // The last one's values, looked up once more: a two-code entry keeps the second code's bits
    // only.
    if (end.read > 0 && end.position <= limit)
        end.lastValues = static_cast<int>(firstCodeOf(find(lookup, bitsAt(data, end.last))) >> 12 & 15);
    return end;
}

} // namespace mpeg::layer3
