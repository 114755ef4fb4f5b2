#pragma once

#include "analysis/view/FrameGroups.h"
#include "analysis/view/FrameStore.h"
#include "analysis/walk/WalkListener.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mpeg {

// Listens to a walk's records (WalkOptions::records) and keeps what a view of the stream shows:
// the frames for a table, up to a bound (FrameStore), and the whole stream in groups for graphs
// (FrameGroups), with the sync losses and the cut last frame marked where they are. Allocates
// per frame only as the table's one array grows.
class FrameCollector : public WalkListener {
public:
    // Told how far the walk has come, in thousandths of the audio, each time the figure changes;
    // -1 when the input has no known end (a pipe).
    using Progress = std::function<void(int permille)>;

    explicit FrameCollector(std::size_t tableLimit = FrameStore::DefaultLimit,
                            std::size_t graphGroups = FrameGroups::DefaultCapacity, Progress progress = {});

    void record(const FrameRecord& record) override;
    void syncLoss(const SyncLoss& loss) override;
    // The cut last frame.
    void range(const WalkRange& range) override;
    void progress(std::int64_t offset, std::int64_t end) override;
    // A sync loss that no frame followed lies after the last frame.
    void end(std::int64_t audioEnd) override;

    const FrameStore& store() const { return store_; }
    const FrameGroups& groups() const { return groups_; }

private:
    FrameStore store_;
    FrameGroups groups_;
    Progress progress_;
    int permille_ = -2;    // the figure told last; -2 before the first
    std::int64_t end_ = 0; // of the audio, as the walk last told it; 0 while unknown
    // Sync losses whose next frame has not come yet, by offset. A Layer III frame's record may
    // come after the loss that follows the frame: the frame a loss stands before is the first one
    // at or after the loss's offset.
    std::vector<std::int64_t> pendingLosses_;
};

} // namespace mpeg
