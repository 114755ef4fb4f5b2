#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameHeader.h"
#include "analysis/repair/RepairPlan.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/wording/Wording.h"

#include <string>
#include <string_view>
#include <vector>

namespace mpeg {

class IoError;

// The results as text, the same for every front end (the command line prints it, the window
// copies it): one "Label:  value" line per field, the values aligned.

// A labelled field of a report, with its values: the text report puts the first on the label's
// line and the others below it in the value column, the window shows them as a label and a value.
struct ReportRow {
    std::string label;
    std::vector<std::string> values;

    friend bool operator==(const ReportRow&, const ReportRow&) = default;
};
using ReportRows = std::vector<ReportRow>;

// The rows of the reports below, which every front end shows in its own way.
ReportRows headerRows(const FrameHeader& header);
// The stream's rows under the text report's labels (the fields' names, the same in both
// languages), their values in `language`: a duration reads "32.705 s" in English, "0:32,705" in
// German.
ReportRows streamRows(const StreamInfo& info, Language language = Language::English);
ReportRows checkRows(const StreamCheck& check);
// "Actions" (one value each, "none" without), "Not Repaired" (the same), and "Result" with
// `result` as its value.
ReportRows repairRows(const RepairPlan& plan, const std::string& result);

// The header of a frame of the stream, read as the walk reads it: the 11-bit sync word, so that an
// MPEG 2.5 frame shows its version and sampling rate. Bytes that are no frame header show as the
// form decodes them.
ReportRows streamHeaderRows(const HeaderBytes& bytes);

// The wordings of the stream's rows, for the test of both languages.
std::vector<const Wording*> reportWordings();

// A duration as a clock reads it, "3:25" or "1:00:00", with `millis` its thousandths after a
// comma: "0:03,134".
std::string clockText(double seconds, bool millis);

// The rows as aligned lines, the labels padded to `width`.
std::string rowsText(const ReportRows& rows, std::size_t width);

// "Layer 1", "Layer 2", "Layer 3", as the header shows the layer.
std::string layerText(int layer);

// "Label:" padded with blanks to `width` characters (at least one blank), the value, a line
// break.
std::string labelledLine(std::string_view label, std::string_view value, std::size_t width);

// The file's name, the thirteen header fields under the window's labels and the bitrate index.
// The name is bytes and is shown as printableName() escapes it, so that a line break or an escape
// sequence in it cannot forge report lines or reach a terminal:
//
//   File:          a.mp3
//   Sync Word:     Sync ok
//   ...
//   Deemphasis:    None
//   Bitrate Index: 9
std::string headerReport(const std::string& fileName, const FrameHeader& header);

// A failure as the front ends report it: its message as a sentence, and for ESPIPE the reason,
// since the system's number alone does not tell it: only the stream walk positions a file (it
// reads it again from the start and looks at its end), and a pipe cannot be positioned.
std::string failureText(const IoError& error);

// The stream details, to follow the header report: an empty line, the heading "Stream", then one
// aligned line per field of `info`; a field of several values (sync losses, tags) puts each on a
// line of its own in the value column:
//
//
//   Stream
//   First Frame:          4106
//   MPEG Version:         MPEG 1
//   ...                   (layer, sampling rate, mode, frames, duration)
//   Durations:            frames 32.705 s, info tag 32.705 s, gapless 32.653 s, size estimate 32.810 s
//   ...                   (bitrates)
//   Sync Losses:          1
//                         at 123456, 517 bytes skipped
//   Truncated Last Frame: No
//   Tags:                 ID3v2.3 at 0, 4106 bytes
//                         ID3v1 at 20975000, 128 bytes
//   Info Frame:           Info: 1252 frames, 20970894 bytes, TOC, quality 57
//   Encoder:              LAME3.100, CBR, lowpass 17000 Hz, delay 576, padding 1124, tag CRC ok
//   CRC:                  0 checked, 0 failed
//
// "Skipped:" (bytes before the first frame that are neither tag nor frame) stands after
// "First Frame:" only when there are any, or when headers before the first frame were rejected:
// "Skipped:              100 bytes (2 false syncs rejected, the first at 10)". "Durations:" tells
// the playing time as each source gives it, "none" where a source is missing. Where the file
// holds more ID3v2 tags than are listed, a last line under "Tags:" says how many more
// ("1999984 more ID3v2 tags, 2000000 in all"). Without a first frame, "First Frame: none" is
// followed by "Frames: 0" and none of the lines that describe frames. Decimal points are points
// in every locale.
std::string streamReport(const StreamInfo& info);

// The map of the file, to follow the stream report: an empty line, the heading "Map", then one
// line per range, tab-separated: its offset, its length, its kind, its frames ("-" but for runs of
// audio frames and other streams) and its note, which may be empty; the ranges cover the file in
// file order. Where the map left ranges out, a last line says how many:
//
//   Map
//   0<TAB>2096<TAB>id3v2<TAB>-<TAB>ID3v2.3
//   2096<TAB>41<TAB>padding<TAB>-<TAB>before the first frame
//   2137<TAB>72<TAB>audio<TAB>1<TAB>
std::string mapReport(const FileMap& map);

// A finding in short: its code, the offset of its first occurrence where it has one, and how
// often it occurs when that is more than once: "sync-loss at 2089 (2)", "no-gapless-info".
// In German: "sync-loss bei 2089 (2)".
std::string findingSummary(const Finding& finding, Language language = Language::English);

// A finding on one line, its severity, summary and message: "error sync-loss at 2089 (2): 100
// bytes skipped at 2089; 2 sync losses in all". The check report aligns the same parts in columns.
std::string findingLine(const Finding& finding);

// The repair, after an empty line:
//
//   Repair
//   Actions:              drop-leading-junk at 2096 (300 bytes): ...
//   Not Repaired:         none
//   Result:               written to out/a.mp3 and verified: ok
std::string repairReport(const RepairPlan& plan, const std::string& result);

// A repair's action in short and why: "drop-leading-junk at 2096 (300 bytes): 300 bytes that
// are neither tag nor frame before the first frame".
std::string repairActionText(const RepairAction& action, Language language = Language::English);

// A finding a repair leaves as it is, and why: "crc-mismatch at 5000 (2): a frame whose CRC
// fails is kept as it is, ...".
std::string unrepairedText(const UnrepairedFinding& finding, Language language = Language::English);

// The check of one file on one line, to be found with grep: the name (escaped as printableName()
// does), then "ok", or the verdict and every finding in short:
//
//   a.mp3: ok
//   b.mp3: errors: sync-loss at 2089 (2), trailing-junk at 20975000
//
// A file whose verdict is ok may still have findings of severity info; the line leaves them out.
std::string checkLine(std::string_view fileName, const StreamCheck& check);

// The verdict and the findings, each finding with its severity and message:
//
//   Check
//   Verdict:              errors
//   Findings:             error    sync-loss at 2089 (2): 100 bytes skipped at 2089; 2 sync ...
//                         warning  trailing-junk at 20975000: 517 bytes that are neither tag ...
//
// "Findings: none" when there are none.
std::string checkReport(const StreamCheck& check);

} // namespace mpeg
