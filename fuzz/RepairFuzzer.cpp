// Repairs any input in memory: the walk plans the repair, which must leave out nothing but junk,
// padding, a cut-short frame and RIFF chunks; the copy is written into a second file in memory,
// of the size the plan gave; and the second walk proves it, or turns it down, which is the repair
// refusing and safe.

#include "FuzzSupport.h"
#include "analysis/io/ByteSink.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/repair/FileRepair.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A file in memory, named through /proc/self/fd for the walk to open.
class MemoryFile : public mpeg::CopySink {
public:
    MemoryFile()
        : descriptor_(::memfd_create("repair", MFD_CLOEXEC)) {
        fuzz::check(descriptor_ >= 0);
    }
    ~MemoryFile() override { ::close(descriptor_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
            fuzz::check(written > 0);
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
    }

    std::string name() const { return "/proc/self/fd/" + std::to_string(descriptor_); }
    std::string readablePath() const override { return name(); }
    void finish(unsigned /*mode*/) override {}
    void resize(std::int64_t size) override { fuzz::check(::ftruncate(descriptor_, size) == 0); }
    void moveTo(std::int64_t offset) override {
        fuzz::check(::lseek(descriptor_, offset, SEEK_SET) == offset);
    }
    std::int64_t size() const { return ::lseek(descriptor_, 0, SEEK_END); }

private:
    int descriptor_;
};

// The bytes of the original that the plan copies, by range of the map: the plan may leave out
// only junk, padding, a cut-short frame and RIFF chunks, and an info frame it writes anew; every
// tag, audio frame and other stream's frame is copied whole.
void checkPlanAgainstMap(const mpeg::RepairPlan& plan, const mpeg::FileMap& map) {
    const std::int64_t literal = std::accumulate(plan.pieces.begin(), plan.pieces.end(), std::int64_t{0},
                                                 [](std::int64_t sum, const mpeg::CopyPiece& piece) {
                                                     return sum + (piece.bytes.empty() ? 0 : piece.length);
                                                 });
    const auto covered = [&plan](std::int64_t from, std::int64_t to) {
        std::int64_t bytes = 0;
        for (const mpeg::CopyPiece& piece : plan.pieces)
            if (piece.bytes.empty())
                bytes += std::max<std::int64_t>(0, std::min(to, piece.offset + piece.length) -
                                                       std::max(from, piece.offset));
        return bytes;
    };
    for (const mpeg::MapRange& range : map.ranges()) {
        const std::int64_t copied = covered(range.offset, range.offset + range.length);
        switch (range.kind) {
        case mpeg::RangeKind::Junk:
        case mpeg::RangeKind::Padding:
        case mpeg::RangeKind::TruncatedFrame:
        case mpeg::RangeKind::Riff:
            break;
        case mpeg::RangeKind::InfoFrame:
            fuzz::check(copied == range.length || (copied == 0 && literal >= range.length));
            break;
        default:
            fuzz::check(copied == range.length);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile original;
    original.write({data, size});
    mpeg::InputFile source(original.name());
    const std::optional<mpeg::RepairStart> start = mpeg::planFileRepair(source, false, {});
    fuzz::check(start.has_value());
    const mpeg::RepairPlan& plan = start->plan;
    if (plan.empty()) {
        fuzz::check(plan.pieces.empty());
        return 0;
    }
    checkPlanAgainstMap(plan, start->map);
    // Nothing but what the original holds and a new info frame: the copy is never much longer.
    fuzz::check(plan.copySize <= static_cast<std::int64_t>(size) + 2 * 1441);
    // Both ways a front end may take: the steps one by one, and all in one with the digests
    // taken while the copy is written; they come to the same.
    MemoryFile copy;
    fuzz::check(mpeg::writeRepairedCopy(source, plan, copy, {}));
    fuzz::check(copy.size() == plan.copySize);
    mpeg::InputFile written(copy.name());
    const mpeg::RepairProof proof = mpeg::proveRepair(written, source, *start, false, {});
    MemoryFile again;
    const mpeg::RepairProof inOne = mpeg::writeAndProveCopy(source, *start, again, 0644, false, {});
    fuzz::check(inOne.holds == proof.holds && inOne.fault == proof.fault);
    // A copy that the second walk reads otherwise than the plan foresaw is turned down: the
    // repair refuses, which is safe. One of another size than the plan's is the writer's fault.
    using Fault = mpeg::RepairProof::Fault;
    fuzz::check(proof.holds || proof.fault != Fault::Size);
    return 0;
}
