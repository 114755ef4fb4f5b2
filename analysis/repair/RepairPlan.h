#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/repair/RepairCode.h"
#include "analysis/tags/TrailingTags.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/wording/Sentence.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mpeg {

class RepairSurvey;

// One thing a repair does to a file, under its code (RepairCode.h). `offset` and `length` are the
// original's bytes it concerns; for add-info-frame, where the new frame goes and its length.
struct RepairAction {
    RepairCode code = RepairCode::DropJunk;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    Sentence reason; // the code's reason, with the figures

    // English for the command line, German for the window.
    std::string reasonText(Language language = Language::English) const { return reason.in(language); }

    friend bool operator==(const RepairAction&, const RepairAction&) = default;
};

// A finding of the check that the repair leaves as it is, and why.
struct UnrepairedFinding {
    std::string_view code;
    std::optional<std::int64_t> offset;
    std::int64_t count = 1;
    Sentence reason;

    std::string reasonText(Language language = Language::English) const { return reason.in(language); }

    friend bool operator==(const UnrepairedFinding&, const UnrepairedFinding&) = default;
};

// A piece of the repaired copy: `length` bytes of the original from `offset`, or, where `bytes`
// holds any, those bytes instead (a rewritten or new info frame).
struct CopyPiece {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const CopyPiece&, const CopyPiece&) = default;
};

// What a repair of one file does, and what the copy must show when it is walked again.
struct RepairPlan {
    std::vector<RepairAction> actions;
    std::vector<UnrepairedFinding> notRepaired;

    // The copy, piece by piece in its order, and its size; nothing without actions.
    std::vector<CopyPiece> pieces;
    std::int64_t copySize = 0;
    // The original's tags, in the order the copy holds them: their bytes are copied as they are.
    std::vector<MapRange> tags;
    // The runs of audio frames as the copy holds them (offsets in the copy): the same frames as
    // the original's runs, which the copy's walk must find there.
    std::vector<MapRange> audio;
    // The codes of the warnings and errors that the copy's check gives: those left as they are.
    std::vector<std::string_view> remaining;

    bool empty() const { return actions.empty(); }
};

// Plans the repair of a walked file from its summary, its check, its map (every range of it:
// a map that left ranges out gives no plan) and the survey of the same walk (RepairSurvey.h).
// `readAt` reads the original: the plan looks into junk for tags it must not drop, and into a
// RIFF file's chunks.
//
// Only bytes that are neither frame nor tag are dropped, and only the info frame's counts are
// rewritten; every tag, every audio frame and everything of another stream is copied as it is.
// A frame's CRC is never rewritten and no frame is dropped for a failed CRC: what cannot be
// mended this way is listed in `notRepaired`, with its finding's code.
RepairPlan planRepair(const StreamInfo& info, const StreamCheck& check, const FileMap& map,
                      const RepairSurvey& survey, const ReadAt& readAt);

} // namespace mpeg
