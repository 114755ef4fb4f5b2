#pragma once

#include "analysis/view/FrameGroups.h"
#include "analysis/view/FrameStore.h"
#include "analysis/walk/StreamObserver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mpeg {

// Listens to a walk (probeStream's observer) and keeps what a view of the stream shows: the
// frames for a table, up to a bound (FrameStore), and the whole stream in groups for graphs
// (FrameGroups), with the sync losses and the cut last frame marked where they are. Allocates
// per frame only as the table's one array grows.
class FrameCollector : public StreamObserver {
public:
    // Told how far the walk has come, in thousandths of the audio, each time the figure changes;
    // -1 when the input has no known end (a pipe).
    using Progress = std::function<void(int permille)>;

    explicit FrameCollector(std::size_t tableLimit = FrameStore::DefaultLimit,
                            std::size_t graphGroups = FrameGroups::DefaultCapacity, Progress progress = {});

    void frame(const FrameRecord& record) override;
    void syncLoss(const SyncLoss& loss) override;
    void truncatedFrame(std::int64_t offset) override;
    void progress(std::int64_t offset, std::int64_t end) override;

    // The walk has ended: a sync loss that no frame followed lies after the last frame.
    void finish();

    const FrameStore& store() const { return store_; }
    const FrameGroups& groups() const { return groups_; }

private:
    FrameStore store_;
    FrameGroups groups_;
    Progress progress_;
    int permille_ = -2;    // the figure told last; -2 before the first
    std::int64_t end_ = 0; // of the audio, as the walk last told it; 0 while unknown
    // Sync losses whose next frame has not come yet, by offset. In Layer III a frame is handed on
    // one frame late, so the loss after it comes before it: the frame a loss stands before is the
    // first one at or after the loss's offset.
    std::vector<std::int64_t> pendingLosses_;
};

} // namespace mpeg
