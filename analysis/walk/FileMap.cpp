/*
 * Turns the events of a walk into a bounded list of file ranges. Each event becomes a range that
 * waits in tail_, where adjoining bytes of the same sort may still lengthen it; keep moves it to
 * the list once a range comes that does not continue it. The newest range is therefore missing
 * from ranges() until end or finish has run.
 */
#include "analysis/walk/FileMap.h"

#include <array>

namespace mpeg {

namespace {

constexpr std::array<std::string_view, 12> KindTexts{
    "id3v2",      "id3v1", "ape",          "lyrics3",         "padding", "junk",
    "info-frame", "audio", "other-stream", "truncated-frame", "riff",    "other-format",
};
// The texts are looked up by the enum's value: a kind added before OtherFormat without its text
// fails to compile here.
static_assert(KindTexts[static_cast<std::size_t>(RangeKind::OtherFormat)] == "other-format");

// Where junk and padding lie, in the order of JunkPlace, and what a cut frame is.
constexpr std::array<Wording, 4> PlaceNotes{{
    {"before the first frame", "vor dem ersten Frame"},
    {"where the chain of frames broke", "wo die Kette der Frames riss"},
    {"after the last frame", "nach dem letzten Frame"},
    {"no frame", "kein Frame"},
}};
static_assert(PlaceNotes.size() == static_cast<std::size_t>(JunkPlace::NoFrame) + 1);
constexpr Wording CutNote{"cut short at the end of the audio", "am Ende der Audiodaten abgeschnitten"};

std::string junkNote(JunkPlace place) {
    return std::string(PlaceNotes[static_cast<std::size_t>(place)].english);
}

} // namespace

std::string_view rangeKindText(RangeKind kind) {
    return KindTexts[static_cast<std::size_t>(kind)];
}

std::string rangeNote(const MapRange& range, Language language) {
    // Worded from `place`, since `note` holds the English words only.
    if (range.kind == RangeKind::Junk || range.kind == RangeKind::Padding)
        return std::string(PlaceNotes[static_cast<std::size_t>(range.place)].in(language));
    if (range.kind == RangeKind::TruncatedFrame)
        return std::string(CutNote.in(language));
    return range.note;
}

std::vector<const Wording*> mapWordings() {
    std::vector<const Wording*> wordings{&CutNote};
    for (const Wording& note : PlaceNotes)
        wordings.push_back(&note);
    return wordings;
}

void FileMap::add(MapRange range) {
    // Any new range ends the run of audio frames; frame() sets the flag again after its call.
    runOpen_ = false;
    if (range.length <= 0)
        return;
    if (tail_) {
        // Junk that the walk told of in pieces is one range.
        if (tail_->kind == range.kind && tail_->note == range.note &&
            tail_->offset + tail_->length == range.offset &&
            (range.kind == RangeKind::Junk || range.kind == RangeKind::Padding)) {
            // Junk at 100 of 50 bytes, then at 150 of 20, becomes one range at 100 of 70. The
            // notes must match too, so junk of different places stays apart.
            tail_->length += range.length;
            return;
        }
        keep(std::move(*tail_));
    }
    tail_ = std::move(range);
}

void FileMap::keep(MapRange range) {
    // Past the limit a range is counted and dropped, but a range still in tail_ goes on growing.
    if (ranges_.size() < maxRanges_)
        ranges_.push_back(std::move(range));
    else
        ++omitted_;
}

void FileMap::range(const WalkRange& range) {
    MapRange mapped{range.kind, range.offset, range.length, range.frames, range.name};
    if (range.kind == RangeKind::Junk || range.kind == RangeKind::Padding) {
        mapped.note = junkNote(range.place);
        mapped.place = range.place;
    } else if (range.kind == RangeKind::TruncatedFrame)
        mapped.note = std::string(CutNote.english);
    add(std::move(mapped));
}

void FileMap::frame(const WalkedFrame& frame) {
    if (frame.info) {
        add({RangeKind::InfoFrame, frame.offset, frame.length, 1,
             frame.tags != nullptr && frame.tags->info ? frame.tags->info->type : std::string()});
        return;
    }
    // Frames at 0 and 400, each of 400 bytes, make one range of 800 with 2 frames; a gap or a sync
    // loss starts another.
    if (runOpen_ && tail_->offset + tail_->length == frame.offset) {
        tail_->length += frame.length;
        ++tail_->frames;
        return;
    }
    add({RangeKind::Audio, frame.offset, frame.length, 1, {}});
    runOpen_ = true;
}

void FileMap::syncLoss(const SyncLoss& /*loss*/) {
    runOpen_ = false;
}

void FileMap::end(std::int64_t /*audioEnd*/) {
    finish();
}

void FileMap::finish() {
    runOpen_ = false;
    if (tail_)
        keep(std::move(*tail_));
    // Emptied so that a second call does not keep the same range twice.
    tail_.reset();
}

} // namespace mpeg
