/*
 * Interpolates where frames begin in the copy and scales that to seek table entries. Both building
 * a table and judging a stored one go through entryAt(), which asks startOf() for the next frame's
 * beginning.
 */
#include "analysis/repair/RepairedStream.h"

#include <algorithm>
#include <iterator>

namespace mpeg {

std::int64_t RepairedStream::startOf(std::int64_t k) const {
    if (k >= frames || marks.empty())
        return framesEnd;
    // std::prev() needs a mark at or before k, so the first mark must not lie past the smallest k
    // asked for.
    const auto after = std::upper_bound(marks.begin(), marks.end(), k,
                                        [](std::int64_t key, const auto& mark) { return key < mark.frame; });
    const RepairSurvey::FrameMark& before = *std::prev(after);
    const RepairSurvey::FrameMark next =
        after != marks.end() ? *after : RepairSurvey::FrameMark{frames, framesEnd};
    // Marks (0, 1000) and (10, 5000) put frame 3 at 1000 + 4000 * 3 / 10 = 2200.
    return before.offset + (next.offset - before.offset) * (k - before.frame) / (next.frame - before.frame);
}

int RepairedStream::entryAt(std::int64_t k) const {
    if (k < 0 || audioBytes() <= 0)
        return 0;
    const std::int64_t at = startOf(std::min(k, frames - 1) + 1) - audioStart;
    return static_cast<int>(std::min<std::int64_t>(255, at * 256 / audioBytes()));
}

SeekTable RepairedStream::seekTable() const {
    SeekTable toc{};
    for (int i = 1; i < static_cast<int>(toc.size()); ++i)
        toc[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(entryAt(frameAtPercent(i)));
    return toc;
}

bool RepairedStream::agrees(std::span<const std::uint8_t> toc) const {
    for (std::size_t i = 0; i < toc.size(); ++i) {
        const std::int64_t k = frameAtPercent(static_cast<int>(i));
        const int low = k - slack() - 1 < 0 ? 0 : entryAt(k - slack() - 1);
        const int high = entryAt(k + slack());
        // An entry may lie one step outside the range, but must not fall below the one before it.
        if (toc[i] + 1 < low || toc[i] > high + 1 || (i > 0 && toc[i] < toc[i - 1]))
            return false;
    }
    return true;
}

} // namespace mpeg
