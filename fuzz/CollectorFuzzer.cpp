// libFuzzer target for what a view keeps of a walk (FrameCollector): any bytes as a file, walked
// with a collector whose table keeps 64 frames and whose graphs have room for 8 groups, so that
// the table's bound and the pairwise merging of groups come into play. Whatever the walk hands
// on, the table gives back the first frames exactly as handed on (nothing is lost in its 16-bit
// fields), and every group holds the figures of exactly its frames, the sync losses and the cut
// frame included.
#include "analysis/view/FrameCollector.h"
#include "analysis/walk/StreamProbe.h"
#include "analysis/walk/WalkListener.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using fuzz::check;

namespace {

constexpr std::size_t TableLimit = 64;
constexpr std::size_t GroupRoom = 8;

// Keeps the records as the walk handed them on, beside the collector.
class Records : public mpeg::WalkListener {
public:
    void record(const mpeg::FrameRecord& record) override { frames.push_back(record); }

    std::vector<mpeg::FrameRecord> frames;
};

// The group as its frames give it, figured out anew.
mpeg::FrameGroups::Group groupOf(const std::vector<mpeg::FrameRecord>& frames, std::size_t first,
                                 std::size_t end) {
    mpeg::FrameGroups::Group group;
    group.firstOffset = frames[first].offset;
    group.endOffset = frames[end - 1].offset + frames[end - 1].length;
    for (std::size_t i = first; i < end; ++i) {
        const mpeg::FrameRecord& frame = frames[i];
        group.info = group.info || frame.info;
        if (frame.info)
            continue;
        const std::array<int, mpeg::FrameSeriesCount> values{frame.bitrate, frame.reservoir,
                                                             frame.unusedBytes};
        for (std::size_t series = 0; series < values.size(); ++series) {
            if (series == 0 || frame.layer3)
                group.values[series].add(values[series]);
        }
    }
    return group;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (std::size_t{1} << 20))
        return -1;
    mpeg::FrameCollector collector(TableLimit, GroupRoom);
    Records records;
    const mpeg::StreamInfo info = mpeg::probeStream(fuzz::ScratchFile(data, size).name(),
                                                    {.listeners = {&collector, &records}, .records = true});
    const std::vector<mpeg::FrameRecord>& frames = records.frames;

    const mpeg::FrameStore& store = collector.store();
    check(store.total() == static_cast<std::int64_t>(frames.size()));
    check(store.size() == std::min(frames.size(), TableLimit));
    for (std::size_t i = 0; i < store.size(); ++i) {
        check(store.record(i) == frames[i]);
        check(store.frameAt(frames[i].offset) == i);
    }

    const mpeg::FrameGroups& groups = collector.groups();
    check(groups.frames() == static_cast<std::int64_t>(frames.size()));
    check(groups.groups().size() <= GroupRoom);
    const std::int64_t perGroup = groups.framesPerGroup();
    check(perGroup > 0 && (perGroup & (perGroup - 1)) == 0);
    std::int64_t losses = 0;
    for (std::size_t index = 0; index < groups.groups().size(); ++index) {
        const auto first = static_cast<std::size_t>(groups.firstFrame(index));
        const auto end = first + static_cast<std::size_t>(groups.frameCount(index));
        check(first < end && end <= frames.size());
        const mpeg::FrameGroups::Group& group = groups.groups()[index];
        const mpeg::FrameGroups::Group expected = groupOf(frames, first, end);
        check(group.firstOffset == expected.firstOffset && group.endOffset == expected.endOffset);
        check(group.info == expected.info);
        for (std::size_t series = 0; series < mpeg::FrameSeriesCount; ++series) {
            check(
                group.values[series].count == expected.values[series].count &&
                group.values[series].sum == expected.values[series].sum &&
                (group.values[series].count == 0 || group.values[series].max == expected.values[series].max));
        }
        check(group.truncated == (info.truncatedLastFrame() && index + 1 == groups.groups().size()));
        losses += group.syncLosses;
    }
    check(groups.groups().empty() ||
          groups.firstFrame(groups.groups().size() - 1) + groups.frameCount(groups.groups().size() - 1) ==
              groups.frames());
    check(frames.empty() || losses == info.syncLossCount);
    return 0;
}
