#include "analysis/repair/DecoderWitness.h"

#include <algorithm>
#include <memory>
#include <mpg123.h>
#include <mutex>
#include <stdexcept>

namespace mpeg {

namespace {

constexpr std::size_t FeedPiece = std::size_t{64} << 10;

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// A reader of a stream fed piece by piece: quiet, the info frame read as a frame like any other,
// and resynchronising over junk of any length.
Handle openFeed() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int error = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &error));
    if (!handle ||
        mpg123_param(handle.get(), MPG123_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0) != MPG123_OK ||
        mpg123_param(handle.get(), MPG123_RESYNC_LIMIT, -1, 0) != MPG123_OK ||
        mpg123_open_feed(handle.get()) != MPG123_OK)
        throw std::runtime_error("libmpg123 cannot read a stream");
    return handle;
}

// libmpg123's version number (0 for MPEG 1, 1 for MPEG 2, 2 for MPEG 2.5) of a shape's version.
int mpg123Version(MpegVersion version) {
    switch (version) {
    case MpegVersion::Mpeg1:
        return MPG123_1_0;
    case MpegVersion::Mpeg2:
        return MPG123_2_0;
    default:
        return MPG123_2_5;
    }
}

std::string versionLayerRate(const FrameShape& shape) {
    return versionText(shape.version) + " Layer " + std::string(static_cast<std::size_t>(shape.layer), 'I') +
           ", " + std::to_string(shape.samplingRate) + " Hz";
}

} // namespace

DecoderWitness::DecoderWitness(const FrameShape& stream, ReadAt readAt, std::int64_t size)
    : stream_(stream)
    , readAt_(std::move(readAt))
    , size_(size) {}

std::vector<DecoderWitness::Drop> DecoderWitness::dropsOf(const RepairPlan& plan) {
    std::vector<Drop> drops;
    for (const RepairAction& action : plan.actions)
        if (action.code == RepairCode::DropLeadingJunk || action.code == RepairCode::DropJunk ||
            action.code == RepairCode::DropTruncatedFrame || action.code == RepairCode::DropTrailingJunk)
            drops.push_back({action.offset, action.length});
    return drops;
}

// The frames libmpg123 takes from the bytes from `from` to `to`, in their order.
std::vector<DecoderWitness::Frame> DecoderWitness::framesIn(std::int64_t from, std::int64_t to) const {
    const Handle handle = openFeed();
    std::vector<Frame> frames;
    std::vector<std::uint8_t> piece(FeedPiece);
    for (std::int64_t at = from; at < to;) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(to - at, std::ssize(piece)));
        const std::size_t read = readAt_(at, piece.data(), count);
        if (read == 0 || mpg123_feed(handle.get(), piece.data(), read) != MPG123_OK)
            break;
        at += static_cast<std::int64_t>(read);
        for (int result = mpg123_framebyframe_next(handle.get()); result != MPG123_NEED_MORE;
             result = mpg123_framebyframe_next(handle.get())) {
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                continue;
            mpg123_frameinfo2 info{};
            mpg123_info2(handle.get(), &info);
            const bool ofTheStream = info.version == mpg123Version(stream_.version) &&
                                     info.layer == stream_.layer && info.rate == stream_.samplingRate;
            frames.push_back({from + static_cast<std::int64_t>(mpg123_framepos(handle.get())), info.framesize,
                              ofTheStream});
        }
    }
    return frames;
}

// Whether frame `i` of those libmpg123 took, one of the stream in a range that ends at `end`, is
// followed on by the stream: the next frame of the stream, or the range's end, where the kept
// frames or the end of the audio follow, begins where it ends or after fewer foreign bytes than
// it holds itself (frames between bits of junk, as packet headers left in a dump).
// A false sync reaches into the kept frames after the range, or is followed by nothing of the
// stream for long.
bool DecoderWitness::leadsOn(const std::vector<Frame>& frames, std::size_t i, std::int64_t end) {
    const Frame& frame = frames[i];
    const std::int64_t frameEnd = frame.offset + frame.length;
    // A frame of the dropped bytes does not reach into the kept frame after them.
    if (frameEnd > end)
        return false;
    // Where the kept frames or the end of the audio follow, as a next frame would.
    if (end - frameEnd < frame.length)
        return true;
    const auto next = std::find_if(frames.begin() + static_cast<std::ptrdiff_t>(i) + 1, frames.end(),
                                   [](const Frame& other) { return other.ofTheStream; });
    return next != frames.end() && next->offset >= frameEnd && next->offset - frameEnd < frame.length;
}

std::optional<DecoderWitness::Disagreement> DecoderWitness::examine(std::vector<Drop> drops) const {
    std::sort(drops.begin(), drops.end(), [](const Drop& a, const Drop& b) { return a.offset < b.offset; });
    std::optional<Disagreement> found;
    for (std::size_t first = 0; first < drops.size();) {
        // Ranges whose context meets are read in one window.
        std::size_t last = first;
        while (last + 1 < drops.size() &&
               drops[last + 1].offset - (drops[last].offset + drops[last].length) <= 2 * ContextBytes)
            ++last;
        const std::int64_t from = std::max<std::int64_t>(0, drops[first].offset - ContextBytes);
        const std::int64_t to = std::min(size_, drops[last].offset + drops[last].length + ContextBytes);
        const std::vector<Frame> frames = framesIn(from, to);
        std::size_t drop = first;
        std::optional<std::size_t> counted; // the last range counted among `ranges`
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Frame& frame = frames[i];
            while (drop <= last && frame.offset >= drops[drop].offset + drops[drop].length)
                ++drop;
            if (drop > last)
                break;
            const Drop& range = drops[drop];
            if (!frame.ofTheStream || frame.offset < range.offset)
                continue;
            if (!leadsOn(frames, i, range.offset + range.length))
                continue; // taken and lost again: a false sync
            if (!found)
                found = Disagreement{stream_, range, frame.offset, 0, 0};
            ++found->frames;
            if (counted != drop) {
                ++found->ranges;
                counted = drop;
            }
        }
        first = last + 1;
    }
    return found;
}

std::string DecoderWitness::Disagreement::text() const {
    return "libmpg123 reads " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
           " of the stream (" + versionLayerRate(stream) + ") that the stream goes on after, in " +
           std::to_string(ranges) + (ranges == 1 ? " range" : " ranges") +
           " the plan drops as junk, the first at " + std::to_string(firstFrame) + " in the " +
           std::to_string(drop.length) + " bytes at " + std::to_string(drop.offset) +
           ": they are audio, not junk";
}

} // namespace mpeg
