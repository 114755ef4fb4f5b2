/*
 * Holds one constant row for each kind of repair action and hands rows out by code. The planner
 * looks up a row here to word an action it has decided on, and the info frame rewrite takes its
 * reason from the same table. A lookup is plain indexing by the code's number, so it relies on the
 * row order, which is checked while compiling. Nothing here changes at run time, so the functions
 * can be called in any order and from several threads.
 */
#include "analysis/repair/RepairCode.h"

#include <array>

namespace mpeg {

namespace {

// The names in braces must match the figures the callers set, in both languages. Some are set only
// at times: "zeros" for a padding range, "restored" when the LAME tag's CRC holds again, "tag"
// when an ID3v2 tag moves to the front.
constexpr std::array<RepairCodeRow, 7> Codes{{
    // {code, its name, what it does, {the reason its action gives, in German}}
    {RepairCode::DropLeadingJunk,
     "drop-leading-junk",
     "junk between the leading tags and the first frame",
     {"{bytes|# byte|# bytes}{zeros? of zeros} that are neither tag nor frame before the first frame",
      "{bytes|# Byte|# Bytes}{zeros? Nullen}, weder Tag noch Frame, vor dem ersten Frame"}},
    {RepairCode::DropJunk,
     "drop-junk",
     "junk between frames, where the chain of frames broke",
     {"{bytes|# byte|# bytes}{zeros? of zeros} that are neither tag nor frame where the chain of frames "
      "broke",
      "{bytes|# Byte|# Bytes}{zeros? Nullen}, weder Tag noch Frame, wo die Kette der Frames riss"}},
    {RepairCode::DropTruncatedFrame,
     "drop-truncated-frame",
     "the last frame, cut short",
     {"the last frame, cut short: {bytes|# byte|# bytes} of it are there",
      "der letzte Frame, abgeschnitten: {bytes|# Byte davon ist|# Bytes davon sind} da"}},
    {RepairCode::DropTrailingJunk,
     "drop-trailing-junk",
     "junk between the last frame and the trailing tags",
     {"{bytes|# byte|# bytes}{zeros? of zeros} that are neither tag nor frame after the last frame",
      "{bytes|# Byte|# Bytes}{zeros? Nullen}, weder Tag noch Frame, nach dem letzten Frame"}},
    {RepairCode::RewriteInfoFrame,
     "rewrite-info-frame",
     "the info frame's counts, seek table and music length, where they disagree with the repaired stream",
     {"the {type} frame disagrees with the stream as repaired ({frames} audio frames, {bytes|# byte|# "
      "bytes}): "
      "{changed} rewritten{restored?; the LAME tag's CRC holds again}",
      "der {type}-Frame widerspricht dem reparierten Stream ({frames} Audio-Frames, {bytes|# Byte|# Bytes}): "
      "{changed} neu geschrieben{restored?; die CRC des LAME-Tags stimmt wieder}"}},
    {RepairCode::AddInfoFrame,
     "add-info-frame",
     "a Xing frame before a VBR Layer III stream without one",
     {"a VBR stream without an info frame gets a Xing frame before its first audio frame: {frames} frames, "
      "{bytes|# byte|# bytes}, a seek table",
      "ein VBR-Stream ohne Info-Frame bekommt vor seinem ersten Audio-Frame einen Xing-Frame: {frames} "
      "Frames, "
      "{bytes|# Byte|# Bytes}, eine Sprungtabelle"}},
    {RepairCode::UnwrapRiff,
     "unwrap-riff",
     "MPEG audio in a RIFF/WAVE file becomes a bare stream",
     {"MPEG audio in a RIFF/WAVE file becomes a bare stream{tag?, the ID3v2 tag of its \"id3 \" chunk at "
      "{tag} "
      "in front}",
      "MPEG-Audio in einer RIFF/WAVE-Datei wird ein bloßer Stream{tag?, das ID3v2-Tag seines „id3 “-Chunks "
      "bei "
      "{tag} davor}"}},
}};

// Row i is code i, so that a code finds its row by its number; each has a name and a description.
constexpr bool inOrder() {
    // A row missing from the initializer fails here too: it would be all zero, so its code 0
    // differs from its index, say 6.
    for (std::size_t i = 0; i < Codes.size(); ++i)
        if (static_cast<std::size_t>(Codes[i].code) != i || Codes[i].name.empty() ||
            Codes[i].description.empty() || Codes[i].reason.english.empty() || Codes[i].reason.german.empty())
            return false;
    return true;
}
static_assert(inOrder());
// Catches a last row removed along with the array's size, which inOrder() alone would pass. A row
// added after this one must be named here instead.
static_assert(Codes.back().code == RepairCode::UnwrapRiff);

} // namespace

// The view is of static storage, so it stays valid for the whole run.
std::span<const RepairCodeRow> repairCodeTable() {
    return Codes;
}

// DropTrailingJunk is 3 and so gets the fourth row. A number outside the table, such as 7 cast to
// the enumeration, throws std::out_of_range from at().
const RepairCodeRow& repairCodeRow(RepairCode code) {
    return Codes.at(static_cast<std::size_t>(code));
}

std::string_view repairCodeName(RepairCode code) {
    return repairCodeRow(code).name;
}

} // namespace mpeg
