#pragma once

#include "analysis/walk/WalkListener.h"
#include "analysis/wording/Wording.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mpeg {

// One range of a file's map: what its bytes are.
struct MapRange {
    RangeKind kind = RangeKind::Junk;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::int64_t frames = 0;                       // of a run of audio frames or of another stream
    std::string note;                              // a tag's type, a format's name, where junk lies
    JunkPlace place = JunkPlace::BeforeFirstFrame; // of junk and padding: where they lie

    friend bool operator==(const MapRange&, const MapRange&) = default;
};

// "id3v2", "id3v1", "ape", "lyrics3", "padding", "junk", "info-frame", "audio", "other-stream",
// "truncated-frame", "riff", "other-format": the words scripts rely on.
std::string_view rangeKindText(RangeKind kind);

// A range's note in `language`: where junk and padding lie, that a frame is cut short; a tag's
// type, a format's or another stream's name as they are.
std::string rangeNote(const MapRange& range, Language language);
// The wordings of those notes, for the test of both languages.
std::vector<const Wording*> mapWordings();

// Whether a range of `kind` is a tag: ID3v2, ID3v1, APE or Lyrics3.
constexpr bool isTag(RangeKind kind) {
    return kind == RangeKind::Id3v2 || kind == RangeKind::Id3v1 || kind == RangeKind::Ape ||
           kind == RangeKind::Lyrics3;
}

// The map of a walked file: every byte accounted for, in file order, as ranges that cover the
// file without gap or overlap (the part the walk reached: a pipe's data up to its end). Each run
// of audio frames that follow one another is one range. A file that breaks its chain millions of
// times would make millions of ranges: the map keeps the first MaxRanges and counts the rest.
class FileMap : public WalkListener {
public:
    static constexpr std::size_t MaxRanges = 1000;

    // A map that keeps up to `maxRanges` ranges: a repair copies from every one of them.
    explicit FileMap(std::size_t maxRanges = MaxRanges)
        : maxRanges_(maxRanges) {}

    void range(const WalkRange& range) override;
    void frame(const WalkedFrame& frame) override;
    void syncLoss(const SyncLoss& loss) override;
    void end(std::int64_t audioEnd) override;

    // Puts the last range into the map: the walk's end does, and a walk that tells of ranges
    // after it (the tags at the end of the file) calls it again.
    void finish();

    const std::vector<MapRange>& ranges() const { return ranges_; }
    // Ranges left out beyond MaxRanges.
    std::int64_t omitted() const { return omitted_; }

private:
    void add(MapRange range);
    void keep(MapRange range);

    std::size_t maxRanges_;
    std::vector<MapRange> ranges_;
    std::int64_t omitted_ = 0;
    std::optional<MapRange> tail_; // the last range, which the next may continue
    bool runOpen_ = false;         // the last range is a run that the next frame may continue
};

} // namespace mpeg
