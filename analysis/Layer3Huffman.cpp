#include "analysis/Layer3Huffman.h"

#include "analysis/Layer3HuffmanTables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

namespace mpeg::layer3 {

namespace {

// A lookup table of one code table, made at compile time from its rows: the first RootBits bits of
// the stream (fewer when all codes are shorter) index the root; an entry there is either a code
// (all codes that short) or a pointer to a second-level table indexed by the bits after the root's,
// as many as the longest code under that prefix needs. One 32-bit entry:
//
//   a code:     bits 0-4 hlen, 5-9 hlen and the sign bits, 10-11 escapes, 12-15 x, 16-19 y
//   a pointer:  bit 31 set, bits 0-15 where the second-level table starts, 16-20 its index bits
//
// An entry of 0 is no code: no table leaves one, since each fills its code space.
constexpr int RootBits = 10;
constexpr int LongestCode = 19;
constexpr std::uint32_t PointerBit = 1u << 31;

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

// The code word as a number, its first bit the most significant.
constexpr std::uint32_t codeWord(std::string_view bits) {
    return std::accumulate(bits.begin(), bits.end(), 0u,
                           [](std::uint32_t word, char bit) { return word << 1 | (bit == '1' ? 1u : 0u); });
}

template <typename Rows> constexpr int rootBitsOf(const Rows& rows) {
    int longest = 0;
    for (const auto& row : rows)
        longest = std::max<int>(longest, row.length);
    return std::min(longest, RootBits);
}

// For each root prefix, the index bits of its second-level table: the longest code under it less
// the root's bits, 0 where every code under it ends within the root.
template <typename Rows> constexpr std::array<int, 1 << RootBits> secondLevelBits(const Rows& rows) {
    const int root = rootBitsOf(rows);
    std::array<int, 1 << RootBits> bits{};
    for (const auto& row : rows) {
        const int beyond = row.length - root;
        if (beyond > 0) {
            const auto prefix = static_cast<std::size_t>(codeWord(row.bits) >> beyond);
            bits[prefix] = std::max(bits[prefix], beyond);
        }
    }
    return bits;
}

template <const auto& Rows> constexpr std::size_t lookupSize() {
    const std::array<int, 1 << RootBits> second = secondLevelBits(Rows);
    return std::accumulate(
        second.begin(), second.end(), std::size_t{1} << rootBitsOf(Rows),
        [](std::size_t size, int bits) { return size + (bits > 0 ? std::size_t{1} << bits : 0); });
}

template <const auto& Rows> constexpr auto makeLookup() {
    std::array<std::uint32_t, lookupSize<Rows>()> lookup{};
    const int root = rootBitsOf(Rows);
    const std::array<int, 1 << RootBits> second = secondLevelBits(Rows);
    std::array<std::size_t, 1 << RootBits> start{};
    std::size_t next = std::size_t{1} << root;
    for (std::size_t prefix = 0; prefix < (std::size_t{1} << root); ++prefix) {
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
        const int beyond = row.length - root;
        const std::size_t first = beyond <= 0
                                      ? std::size_t{word} << -beyond
                                      : start[word >> beyond] + (std::size_t{word & ((1u << beyond) - 1)}
                                                                 << (second[word >> beyond] - beyond));
        const std::size_t count = std::size_t{1} << (beyond <= 0 ? -beyond : second[word >> beyond] - beyond);
        std::fill_n(lookup.begin() + static_cast<std::ptrdiff_t>(first), count, entryOf(row));
    }
    return lookup;
}

struct Lookup {
    const std::uint32_t* entries = nullptr; // none for table 0 and the tables that do not exist
    int rootBits = 0;
};

template <const auto& Rows> struct LookupOf {
    static constexpr auto Entries = makeLookup<Rows>();
    static constexpr Lookup lookup() { return {Entries.data(), rootBitsOf(Rows)}; }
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
    std::uint32_t entry = lookup.entries[bits >> (64 - lookup.rootBits)];
    if ((entry & PointerBit) != 0) [[unlikely]] {
        const auto second = static_cast<int>(entry >> 16 & 31);
        entry = lookup.entries[(entry & 0xFFFF) + ((bits << lookup.rootBits) >> (64 - second))];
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
            if (find(lookup, bits) != entryOf(row))
                return false;
        }
    }
    return true;
}
static_assert(findsEveryRow<PairTable1>() && findsEveryRow<PairTable13>() && findsEveryRow<PairTable16>() &&
              findsEveryRow<PairTable24>() && findsEveryRow<QuadTableA>() && findsEveryRow<QuadTableB>());
static_assert(lookupSize<PairTable1>() == 8 && lookupSize<QuadTableB>() == 16);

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
    for (int pair = 0; pair < pairs; ++pair) {
        const std::uint32_t entry = find(lookup, bitsAt(data, position));
        position +=
            static_cast<std::size_t>(bitsOf(entry)) + static_cast<std::size_t>(escapesOf(entry)) * linbits;
        if (position > limit)
            return std::nullopt;
    }
    return position;
}

QuadEnd skipQuads(std::span<const std::uint8_t> data, std::size_t position, std::size_t limit, int table,
                  int quadruples) {
    QuadEnd end{position, position};
    if (table != 0 && table != 1)
        return end;
    const Lookup& lookup = QuadLookups[static_cast<std::size_t>(table)];
    for (int quadruple = 0; quadruple < quadruples && end.position < limit; ++quadruple) {
        end.last = end.position;
        end.position += static_cast<std::size_t>(bitsOf(find(lookup, bitsAt(data, end.position))));
    }
    return end;
}

} // namespace mpeg::layer3
