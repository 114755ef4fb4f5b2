/*
 * Turns the rows of the Huffman tables into binary trees, flattens the top ten levels of each tree
 * into a lookup array, and decodes codes from a bit cursor with both. The constructor does all the
 * building, trees before lookups because the lookups hold node indices; afterwards the shared
 * instance is only read. A decode takes a short code straight from the lookup and walks the tree
 * for a longer one. The packed number it yields is split into two or four values by the public
 * methods.
 */
#include "analysis/Layer3Huffman.h"

#include "analysis/Layer3HuffmanTables.h"

namespace mpeg::layer3 {

namespace {

// A node's branch not yet set: no node points back at the root.
constexpr std::int16_t Unset = 0;

// Undoes the leaf encoding -1 - value, its own inverse: value 33 is stored as -34, and -1 + 34
// gives 33 again. Value 0 becomes -1, so a leaf is negative and can't be confused with Unset or a
// node index.
int leafValue(std::int16_t next) {
    return -1 - next;
}

} // namespace

const HuffmanDecoder& HuffmanDecoder::instance() {
    static const HuffmanDecoder Decoder;
    return Decoder;
}

HuffmanDecoder::HuffmanDecoder() {
    for (std::size_t table = 0; table < PairTables.size(); ++table) {
        const PairTableInfo& info = PairTables[table];
        if (info.codes.empty())
            continue;
        Tree& tree = pairTrees_[table];
        // Leaves live in their parent's branch, so a full tree of n codes has only n - 1 nodes and
        // stays within this reservation.
        tree.reserve(2 * info.codes.size());
        tree.emplace_back();
        // Both values fit in 4 bits, so x = 2, y = 1 is packed as 33; pair() takes them apart
        // again.
        for (const PairCode& row : info.codes)
            add(tree, row.bits, row.x << 4 | row.y);
    }
    for (std::size_t table = 0; table < 2; ++table) {
        Tree& tree = quadTrees_[table];
        tree.emplace_back();
        for (const QuadCode& row : table == 0 ? QuadTableA : QuadTableB)
            add(tree, row.bits, row.v << 3 | row.w << 2 | row.x << 1 | row.y);
    }
    for (std::size_t table = 0; table < pairTrees_.size(); ++table)
        pairLookups_[table] = lookupOf(pairTrees_[table]);
    for (std::size_t table = 0; table < quadTrees_.size(); ++table)
        quadLookups_[table] = lookupOf(quadTrees_[table]);
    // Trees of tables without codes have no nodes, so they leave complete_ as it is.
    const auto check = [this](const Tree& tree) {
        for (const Node& node : tree)
            if (node.next[0] == Unset || node.next[1] == Unset)
                complete_ = false;
    };
    for (const Tree& tree : pairTrees_)
        check(tree);
    for (const Tree& tree : quadTrees_)
        check(tree);
}

void HuffmanDecoder::add(Tree& tree, std::string_view code, int value) {
    std::size_t node = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const std::size_t branch = code[i] == '1' ? 1 : 0;
        const std::int16_t next = tree[node].next[branch];
        const bool last = i + 1 == code.size();
        // A leaf on the way means an earlier code is a prefix of this one; a used branch at the
        // last bit means this code repeats an earlier one or is its prefix.
        if (next < 0 || (last && next != Unset)) {
            complete_ = false; // a code that another code begins with
            return;
        }
        if (last) {
            tree[node].next[branch] = static_cast<std::int16_t>(-1 - value);
            return;
        }
        // The size before the append is the new node's index. Nodes are reached by index
        // throughout, as appending may move them.
        if (next == Unset) {
            tree[node].next[branch] = static_cast<std::int16_t>(tree.size());
            tree.emplace_back();
        }
        node = static_cast<std::size_t>(tree[node].next[branch]);
    }
}

HuffmanDecoder::Lookup HuffmanDecoder::lookupOf(const Tree& tree) {
    Lookup lookup;
    if (tree.empty())
        return lookup;
    lookup.resize(std::size_t{1} << LookupBits);
    // Every 10-bit pattern gets an entry, so a 3-bit code fills the 128 entries that begin with
    // it.
    for (std::size_t prefix = 0; prefix < lookup.size(); ++prefix) {
        std::size_t node = 0;
        for (int depth = 1; depth <= LookupBits; ++depth) {
            const std::size_t bit = prefix >> (LookupBits - depth) & 1;
            const std::int16_t next = tree[node].next[bit];
            if (next <= Unset) { // a leaf, or no code (a table that is not complete)
                lookup[prefix] = {next == Unset ? std::int16_t{-1}
                                                : static_cast<std::int16_t>(leafValue(next)),
                                  static_cast<std::uint8_t>(depth)};
                break;
            }
            node = static_cast<std::size_t>(next);
            if (depth == LookupBits)
                lookup[prefix] = {static_cast<std::int16_t>(node), 0};
        }
    }
    return lookup;
}

std::optional<int> HuffmanDecoder::decode(const Tree& tree, const Lookup& lookup, BitCursor& bits) {
    if (lookup.empty())
        return std::nullopt;
    const Entry& entry = lookup[bits.peek(LookupBits)];
    if (entry.length > 0) {
        // The value is -1 where no code matches.
        if (entry.valueOrNode < 0 || !bits.skip(entry.length))
            return std::nullopt;
        return entry.valueOrNode;
    }
    const std::size_t start = bits.position();
    if (!bits.skip(LookupBits))
        return std::nullopt;
    auto node = static_cast<std::size_t>(entry.valueOrNode);
    // Each step goes one level down; the tree is at most 19 levels deep.
    for (;;) {
        const std::optional<int> bit = bits.bit();
        // Running out of bits is treated like a missing branch, so both put the cursor back at the
        // code's start.
        const std::int16_t next = bit ? tree[node].next[static_cast<std::size_t>(*bit)] : Unset;
        if (next < 0)
            return leafValue(next);
        if (next == Unset) {
            bits.setWindow(start, bits.limit());
            return std::nullopt;
        }
        node = static_cast<std::size_t>(next);
    }
}

std::optional<PairValues> HuffmanDecoder::pair(BitCursor& bits, int table) const {
    if (table < 1 || table >= static_cast<int>(pairTrees_.size()))
        return std::nullopt;
    const std::optional<int> value = decode(pairTrees_[static_cast<std::size_t>(table)],
                                            pairLookups_[static_cast<std::size_t>(table)], bits);
    if (!value)
        return std::nullopt;
    return PairValues{*value >> 4, *value & 15};
}

std::optional<std::array<int, 4>> HuffmanDecoder::quad(BitCursor& bits, int table) const {
    if (table != 0 && table != 1)
        return std::nullopt;
    const std::optional<int> value = decode(quadTrees_[static_cast<std::size_t>(table)],
                                            quadLookups_[static_cast<std::size_t>(table)], bits);
    if (!value)
        return std::nullopt;
    return std::array<int, 4>{*value >> 3 & 1, *value >> 2 & 1, *value >> 1 & 1, *value & 1};
}

} // namespace mpeg::layer3
