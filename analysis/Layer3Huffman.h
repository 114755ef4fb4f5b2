#pragma once

#include "analysis/BitCursor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mpeg::layer3 {

// The values one code of a pair table stands for, before linbits and signs: 0 to 15 each.
struct PairValues {
    int x;
    int y;
};

// Decodes the Huffman codes of Layer III main data (the tables of Layer3HuffmanTables.h), one code
// at a time: the first 10 bits look up the code, or the node of the tree built from the table's rows
// where a longer code goes on, bit by bit. A code takes at most 19 bits, so a decode takes at most
// 10 steps.
class HuffmanDecoder {
public:
    static const HuffmanDecoder& instance();

    // The code at the cursor in big_values table `table` (1 to 31 but 4 and 14; table 0 has no
    // codes): nothing when the cursor's limit comes before the code ends or the table does not
    // exist. Linbits and sign bits are the caller's.
    std::optional<PairValues> pair(BitCursor& bits, int table) const;

    // The quadruple (v, w, x, y), each 0 or 1, of count1 table A (0) or B (1) at the cursor.
    std::optional<std::array<int, 4>> quad(BitCursor& bits, int table) const;

    // Whether every tree was built without a code being the prefix of another and every inner
    // node has both branches: then every bit pattern begins with exactly one code.
    bool complete() const { return complete_; }

private:
    HuffmanDecoder();

    // Branch 0 and 1 of a node: the next node's index, or for a leaf -1 - value.
    struct Node {
        std::array<std::int16_t, 2> next{0, 0};
    };
    using Tree = std::vector<Node>;
    // What the first LookupBits bits of a code tell: the code's value and length when it is that
    // short, else the node to go on from.
    static constexpr int LookupBits = 10;
    struct Entry {
        std::int16_t valueOrNode = 0;
        std::uint8_t length = 0; // 0: go on from node valueOrNode
    };
    using Lookup = std::vector<Entry>;
    static Lookup lookupOf(const Tree& tree);

    void add(Tree& tree, std::string_view code, int value);
    static std::optional<int> decode(const Tree& tree, const Lookup& lookup, BitCursor& bits);

    std::array<Tree, 32> pairTrees_;
    std::array<Tree, 2> quadTrees_;
    std::array<Lookup, 32> pairLookups_;
    std::array<Lookup, 2> quadLookups_;
    bool complete_ = true;
};

} // namespace mpeg::layer3
