/*
 * Holds the command line's manual as tables of options, topics and exit statuses, and completes
 * them with text built from the program's own code tables. Most entries are constants; the
 * description of --repair and the check topic are put together on first use, from the repair codes
 * and the finding codes. The finished tables live in static storage, so the spans, references and
 * string views handed out stay valid after the call. The texts share a small markup (backticks
 * around literals, underscores around placeholders, four blanks before example lines), and the
 * builders here have to produce it too.
 */
#include "cli/Manual.h"

#include "analysis/check/StreamCheck.h"
#include "analysis/repair/RepairCode.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace cli {

namespace {

// The description of --repair: its lead, the table of the action codes (from the repair's own
// table, RepairCode.h), and the rest.
constexpr std::string_view RepairLead =
    R"~(plans the repair of each file from its walk and check (it implies `--check`)
and, as asked, prints the plan (`--dry-run`), writes a repaired copy into another folder
(`--output-dir`) or replaces the file (`--in-place`); exactly one of the three is needed. A repair
keeps every byte of audio and every tag: it drops only bytes that are neither frame nor tag, and
rewrites only the info frame's counts. Its actions, each with the original's offset and length
they concern and a reason:)~";

// Follows the table of actions in repairText(), which also puts the empty line between them, so
// this text starts without a line break. The action code in the example block is typed by hand,
// unlike those of the table: when a code is renamed in the repair's table, the example has to be
// changed here.
constexpr std::string_view RepairRest =
    R"~(Junk is what is neither frame nor tag. A rewritten info frame keeps the LAME tag's other fields
(encoder delay and padding, lowpass, ReplayGain, the encoder's name) and gets a new tag CRC; an
added Xing frame is an empty frame of the stream's version, layer, sampling rate and mode with the
frame count, the byte count and a seek table, and no LAME tag. A RIFF/WAVE file is unwrapped only
when it holds no chunks but "fmt ", "fact", "data" and one "id3 ", whose ID3v2 tag goes in front.

Never done: rewriting a frame's CRC, dropping a frame because its CRC failed, dropping or changing
a tag (junk that holds one is kept), touching another stream's frames, a reservoir underflow or a
file of another format. Each finding left so is listed as not repaired, with its code and why; the
LAME tag's music CRC is taken anew only where frames were lost (a cut-short last frame dropped,
frames missing from the count), and else stays to tell that the audio changed.

The copy is written into a new file in the target folder that has no name yet (or a hidden one
where the file system cannot do that), flushed to disk, walked and checked again, and only then
given its name: its audio frames must be the original's byte for byte (their SHA-256), its tags
the original's byte for byte and in the same order, and its findings those the plan left (the
repaired ones gone, none new). It gets the original's permission bits. On any failure (a full
disk, a folder that cannot be written, a check that does not come out as planned, SIGINT or
SIGTERM) nothing is left behind and the original is as it was. A file that needs nothing is not
written. The text output has the check line, then a line per action and per finding not repaired,
then the result:

    a.mp3: warnings: leading-junk at 2096
    a.mp3: drop-leading-junk at 2096 (300 bytes): 300 bytes that are ...
    a.mp3: written to out/a.mp3 and verified: ok

With `--details` or `--map` the block has a section "Repair" after them instead. In JSON each
file gets "repair": {"actions": [{"code", "offset", "length", "reason"}], "notRepaired": [{"code",
"offset", "count", "reason"}], "result" ("nothing-to-repair", "dry-run", "written",
"not-written"), "written" (the copy's name or null), "backup", "verified", "verdict" and
"copyCheck" (the copy's check, or null), "message"}. The exit status is 0 when every file came out
without errors (the copy's verdict where one was written, else the file's own), 3 when one still
has errors, 1 when a file could not be read or its copy not written. It cannot be combined with
`--frames`.)~";

// The texts start at the left margin: four blanks at the start of a line mark an example.
constexpr auto Options = std::to_array<Manual::Option>({
    {.names = "--check",
     .synopsis = "[`--check` [`--problems-only`]]",
     .summary = "Walk the frames and judge each file: one line per file, ok or its findings",
     .description = R"~(walks each file as `--details` does and judges what the walk found.
Alone it prints one line per file instead of the header lines, as soon as the file is done:

    a.mp3: ok
    b.mp3: errors: sync-loss at 2089 (2), trailing-junk at 20975000

the name, ": ", then "ok", or the verdict ("warnings", "errors") and each finding's code with the
offset of its first occurrence (where one fits) and its count when above 1. A verdict is "errors"
when any finding is an error, else "warnings" when any is a warning, else "ok"; findings of
severity info leave a file "ok", and its line says no more. With `--details` or `--scan` each
file's line is followed by its block, in which a section "Check" ("Verdict:", and "Findings:"
with each finding's severity and message, the first lines of the window's stream details)
stands after the header lines. In JSON each file gets "check": {"verdict": ..., "findings":
[{"code", "severity", "offset", "count", "message"}]} before "stream". After the last file,
standard error gets "mpegheader-cli: 5 files checked: 2 ok, 1 with warnings, 1 with errors, 1
unreadable" (a file that could not be read whole is unreadable, whatever its walk found; a run
stopped by a signal has none). See Check for the codes.)~"},

    {.names = "--deep",
     .synopsis = "[`--deep`]",
     .summary = "Also look inside the Layer III frames for damage (implies --check)",
     .description = R"~(looks inside the frames as the check walks them, and implies `--check`: the
main data of every Layer III audio frame is read as far as its scale factors and Huffman codes,
granule by granule and channel by channel, without decoding the audio, and a frame whose data
cannot be read as its side information says is damaged (finding damaged-frame, an error: the
first frame's offset, their count, and in the message the frame's number, granule, channel and
what failed). Frames whose main data reaches back into bytes that are not there (the start of a
cut file, after a cut) are not judged. With `--frames`, each frame's line and object say whether
it is damaged. It reads every byte of the audio, in less than a fifth of the time that decoding it
takes.

A sample of the frames (one in eight at first, one in sixteen after 512 of them, and so on) is
also read for its values and requantised, and from their loud granules
comes the audio's bandwidth: the frequency below which the loud granules code their content, and
whether it stops there at a sharp edge (see Check, band-limited-source). With `--details` the
stream details get "Bandwidth:", the figure, the edge and the encoder's lowpass and where that
comes from (the LAME tag, or LAME's choice for the bitrate); in JSON "stream" gets "bandwidth".)~"},

    {.names = "--problems-only",
     .summary = "With --check, report only the files that are not ok",
     .description = R"~(leaves out the files whose verdict is "ok", in text and JSON (a file that
cannot be read is still reported); the summary still counts them. It needs `--check`, or
`--deep` or `--repair`, which imply it.)~"},

    {.names = "--details",
     .synopsis = "[`--details`]",
     .summary = "Also walk the frames and show the stream details",
     .description = R"~(walks the whole file once, frame by frame, and adds the stream details after
the header lines, the text that the window's stream details show: the ID3v2 tags at its start, the
first frame that the frames after it confirm, every frame after that, the Xing, Info or VBRI frame
and the LAME tag in the first frame, and the tags at its end (ID3v1, APE, Lyrics3).

"First Frame" is the offset of the first frame in bytes; "Skipped" (only when not 0) counts the
bytes before it that are neither tag nor frame, with "(_K_ false syncs rejected, the first at
_OFFSET_)" when valid headers among them were not confirmed by the frames after them. "Durations"
tells the playing time as each source does: the walked frames, the Xing/VBRI frame count, the
walked samples less the encoder delay and padding of the LAME tag (gapless), and the bytes from the
first frame to the end of the file at the first frame's bitrate (what players that read one header
show); "none" where a source is missing. "Mode" is that of most audio frames (an Xing, Info or
VBRI frame is not one of them: FFmpeg marks it stereo over joint-stereo audio). "Bitrate Mode" is
CBR, VBR or free format, and "Bitrate" the mean of the audio frames' bitrates, so that it lies
between "Min Bitrate" and "Max Bitrate" (bytes over time would not, in a short stream of padded
frames). Of the ID3v2 tags at the start of a file only the first 16 are listed; a last line under
"Tags" says how many more there are ("1999984 more ID3v2 tags, 2000000 in all"). "Sync Losses" counts the places where the chain of frames
broke, each on a line of its own with the offset where a frame was expected and the bytes skipped
to the next one. "Truncated Last Frame" tells whether the last frame is cut short. "CRC" counts the
protected frames whose CRC was checked and those that did not match. Without a frame, "First
Frame: none" is followed by "Frames: 0" and none of the lines that describe frames.)~"},

    {.names = "--digest",
     .synopsis = "[`--digest`]",
     .summary = "Also show the SHA-256 of the audio frames (implies --details)",
     .description = R"~(adds "Audio Digest" to the stream details, and implies `--details`: the
SHA-256 of the bytes of every audio frame of the walk, in file order, as 64 hexadecimal digits
(OpenSSL's implementation). The info frame, the tags and whatever lies between frames are not part
of it, so the digest stays the same when tags are edited, added or removed, or junk is taken out,
and changes when a byte of audio does: a collection can keep the digests and look for files whose
audio changed. In JSON "stream" gets "audioDigest" (null without this option).)~"},

    {.names = "--map",
     .synopsis = "[`--map`]",
     .summary = "Also walk the frames and map every byte of the file",
     .description = R"~(walks the file as `--details` does and adds its map after the stream details:
every byte of the file accounted for, in file order, as ranges that cover it without gap or
overlap, one line each after an empty line and the line "Map": the range's offset, its length,
its kind, its frames and a note, tab-separated:

    0       2096    id3v2   -       ID3v2.3
    2096    41      padding -       before the first frame
    2137    72      audio   1

The kinds are id3v2, id3v1, ape, lyrics3 (tags), padding (zero bytes), junk (neither tag nor
frame: before the first frame, where the chain of frames broke, after the last frame), info-frame
(the Xing, Info or VBRI frame), audio (a run of audio frames that follow one another, with their
number), other-stream (frames of another version, layer, sampling rate or kind of bitrate that the
walk steps over, with their number), truncated-frame, riff (RIFF/WAVE chunks around the data
chunk that holds the frames) and other-format (a file of another format, named in the note). Of a
file that breaks its chain of frames very often only the first 1000 ranges are listed, and a last
line says how many more there are. In JSON the file gets "map": [{"kind", "offset", "length",
"frames", "note"}] ("frames" only for audio and other-stream, "note" where there is one) and
"mapOmitted", after "stream".)~"},

    {.names = "--frames",
     .synopsis = "[`--frames`]",
     .summary = "Also list every frame of the walk, one line or object per frame",
     .description = R"~(adds one line per frame of the walk, the Xing/Info/VBRI frame included,
after everything else and an empty line: first the column names, then per frame, tab-separated,
its number (0 for the first frame), offset, length, bitrate (kbit/s), mode, padding ("yes",
"no"), CRC ("-" where none is checked, "ok", "failed"), whether it is the info frame ("yes",
"no"), and for Layer III `main_data_begin`, the main data bytes its granules use, the bit
reservoir before it (the bytes earlier frames left that `main_data_begin` can reach) and its
unused bytes (its ancillary data and stuffing: what lies between the end of its audio data and
the start of the next frame's), "-" in the other layers; then, with `--deep`, whether its main
data is damaged ("yes", "no"; "-" for a frame that was not judged: without `--deep`, outside Layer
III, the info frame, and a frame whose main data begins in bytes that are not there), and last its
coded bandwidth in Hz, the upper edge of its highest line whose value is not 0 ("-" where it was
not read whole):

    frame  offset  length  bitrate  mode          padding  crc  info  mainDataBegin ...
    0      0       417     128      Joint-Stereo  no       -    yes   0             ...
    1      417     104     32       Joint-Stereo  no       -    no    0             ...

Frames that a sync loss skips have no line. The file is walked as for `--details` (a pipe fails
the same way), and, as text, a second time when `--details`, `--check` or `--scan` is given too:
their lines come first. The memory a run takes does not grow with the number of frames. It
cannot be combined with `--problems-only`: a file's frames come before its verdict.)~"},

    {.names = "--scan",
     .synopsis = "[`--scan`]",
     .summary = "Also run the block fill scan",
     .description = R"~(adds the block fill scan: the file is cut into blocks of 417 bytes from
offset 0, the run of filler bytes (0x00 or 0xFF) before the end of each block is measured, and the
largest run of each group of blocks is printed as a line `COLUMN<TAB>VALUE`, after the scale line
"Ein Teilstrich = _N_ MPEG Blöcke" (_N_ blocks per group; 0 when each block is a group of its
own). The scan runs whether or not the header has the sync word.

When standard error is a terminal and a scan takes longer than half a second, its progress in
percent of the file is shown there and erased at the end; never with JSON.)~"},

    {.names = "--repair",
     .synopsis = "[`--repair` (`--dry-run` | `--output-dir` _DIR_ | `--in-place` [`--no-backup`])]",
     .summary = "Mend what the check finds, in a copy that a second walk proves",
     .description = {}},

    {.names = "--dry-run",
     .summary = "With --repair, print the plan and write nothing",
     .description = R"~(prints each file's plan and writes nothing.)~"},

    {.names = "--output-dir",
     .argument = "DIR",
     .summary = "With --repair, write the copies into DIR under the files' names",
     .description = R"~(writes each repaired copy into the folder _DIR_ under the file's own name
(its last part), and never over an existing file: a name that is taken there fails the file with
"E/A-Fehler 17." (EEXIST), and the others go on. A file that `-r` found in a folder keeps the
folders between that folder and itself: `-r Music` puts `Music/A/track01.mp3` and
`Music/B/track01.mp3` at _DIR_`/A/track01.mp3` and _DIR_`/B/track01.mp3`, making the folders
below _DIR_ that are missing.)~"},

    {.names = "--in-place",
     .summary = "With --repair, replace each file by its copy, keeping NAME.orig",
     .description = R"~(replaces each file that needs a repair by its repaired copy, in one step
once the copy is proven, and keeps the original as _FILE_`.orig` beside it (a hard link to the
original's bytes; an existing `.orig` fails the file and nothing is replaced). Other names of the
file (hard links) keep the original. A file that is not a regular file, or a symbolic link, is
not replaced. The copy is what the original was to its users: the same owner and group (a repair
run by root gives the file back to its owner), the same permission bits, and the same extended
attributes, its ACLs among them where the file system keeps them; where one of them cannot be
given (a user who is not root cannot give a file to another user), the file is not replaced and
the message says which. A file that changes while it is repaired (it grows, shrinks, is written
to, or another file takes its name) is left as it is, and so is one in a folder with the sticky
bit (such as /tmp) that belongs to another user, which only its owner may replace there; in every
such case the message says so, and no `.orig` is left. A signal that comes while the copy takes
the file's name waits for it: the file is then replaced, reported whole, and the run ends after
it with the JSON closed; a second signal then ends the run once the name is taken.)~"},

    {.names = "--no-backup",
     .summary = "With --in-place, keep no NAME.orig",
     .description = R"~(keeps no `.orig` copy of the original.)~"},

    {.names = "--keep-times",
     .synopsis = "[`--keep-times`]",
     .summary = "With --in-place, give the copy the original's modification time",
     .description = R"~(gives the repaired copy the original's modification and access times, so
that a collection sorted by date, or a backup program that goes by it, sees the file as it
was.)~"},

    {.names = "--spectrogram",
     .argument = "DIR",
     .synopsis = "[`--spectrogram` _DIR_ [`--spectrogram-width` _N_]]",
     .summary = "Write a spectrogram picture of each file into DIR (implies --deep)",
     .description = R"~(writes a spectrogram of each file's Layer III stream into the folder _DIR_,
as a PNG named after the file with `.png` added (`a.mp3.png`), and implies `--deep`: frequency up
from 0 Hz to half the sampling rate in 512 rows, time to the right in seconds from the first audio
frame, the level of each cell in dB (0 dB is what a full-scale sine puts into its lines) on a
colour scale from -120 dB (black) to 0 dB (white) drawn beside it, and across it the encoder's
lowpass (dashed, cyan) and the measured bandwidth (white). It is drawn from the requantised
spectral lines of the frames, not from decoded audio: every frame of the first 8192, every second
of the next 16384, and so on, so that ten hours take seconds; frames whose main data cannot be
read whole leave their time dark. Layer I and II files get no picture (their 32 subbands are too coarse to
draw), which standard error says. A name that is taken in _DIR_ is never written over: the file
gets "E/A-Fehler 17." on standard error, and the exit status 1. A file that `-r` found in a
folder keeps the folders between that folder and itself, as with `--output-dir`. The memory it
takes depends on the picture's width, not on the file's length.)~"},

    {.names = "--spectrogram-width",
     .argument = "N",
     .summary = "With --spectrogram, the plot's width in pixels (64 to 16384)",
     .description = R"~(makes the plot _N_ pixels wide (the picture adds its axes and scale
around it); the default is 1024. Each column stands for an equal share of the stream's time.)~"},

    {.names = "--columns",
     .argument = "N",
     .synopsis = "[`--columns` _N_]",
     .summary = "Number of columns the scan fits the file into (N >= 1)",
     .description = R"~(fits the file into _N_ columns: each column stands for (_size_ / 417) /
_N_ blocks, or for one block when that is 0. Both divisions drop their remainder, so a few more
columns than _N_ can come out. _N_ is a decimal number of at least 1; the default is 460, the
width of the window's bar graph at its smallest size.)~"},

    {.names = "--blocks-per-column",
     .argument = "N",
     .synopsis = "[`--blocks-per-column` _N_]",
     .summary = "Blocks per column of the scan (N >= 1); overrides --columns",
     .description = R"~(sets the number of blocks per column directly, at least 1, for any
input, and overrides `--columns`. Input whose size cannot be known (a pipe, `/dev/stdin`, a
terminal, a character device such as `/dev/zero`) cannot be fitted into columns: without this
option each of its blocks is a column of its own, and standard error says so once per run ("size
unknown: one block per column; see --blocks-per-column"). A block device's size is its
capacity.)~"},

    {.names = "--json",
     .synopsis = "[`--json` | `--json-lines`]",
     .summary = "Print the results as one JSON array",
     .description = R"~(prints one JSON array with an object per file:

    {"file": "a.mp3", "header": {"sync": "Sync ok", ...},
     "bitrateIndex": 9, "syncOk": true, "stream": {...},
     "scan": {"blocksPerColumn": 2, "columns": [417, 2, 4]}}

"header" holds the thirteen fields as the window shows them: sync, version, layer, protection,
bitrate, samplingRate, padding, private, mode, jointBands, copyright, original and emphasis.
"frameList" comes only with `--frames`, "stream" only with `--details`, "check" only with
`--check`, "scan" only with `--scan`. "frameList" follows "syncOk" and holds one object per frame,
written as the walk goes:

    {"frame": 0, "offset": 216, "length": 417, "bitrate": 128,
     "mode": "Joint-Stereo", "padding": false, "crc": "none", "info": true,
     "mainDataBegin": 0, "mainDataBytes": 0, "reservoir": 0, "unusedBytes": 381,
     "damaged": null, "codedBandwidth": null}

"crc" is "none", "ok" or "failed"; "mainDataBegin" to "unusedBytes" are null outside Layer III;
"damaged" is true or false for a frame that `--deep` judged, else null; "codedBandwidth" the
frame's coded bandwidth in Hz where `--deep` read it whole, else null.
"stream" holds, in this order: firstFrameOffset, skippedBeforeFirstFrame, rejectedSyncs {count,
firstOffset}, version, layer, samplingRate, mode, frames, durationSeconds, samples, durations
{frames, infoTag, gapless, sizeEstimate}, bitrateMode, averageBitrate, minBitrate, maxBitrate,
syncLosses [{offset, skipped}], truncatedLastFrame, tags [{type, offset, size}], id3v2Count (the
ID3v2 tags of the file, at its start and its end, also those that "tags" leaves out), info {type,
frames, bytes, toc, quality}, encoder {name, vbrMethod, lowpassHz, encoderDelay, encoderPadding,
tagCrcOk}, crc {checked, failed}, audioDigest and bandwidth {audioHz, encoderHz, encoderSource
("lame-tag", "bitrate" or null), sharpEdge, edgeDropDb, granules, loudGranules, loudSeconds}
(with `--deep`, for Layer III; else null). Bitrates are in kbit/s, durations in seconds rounded to the
millisecond; "version" is "MPEG 1", "MPEG 2" or
"MPEG 2.5", "bitrateMode" "CBR", "VBR" or "free format". A value the file does not have is null,
also inside "info" and "encoder"; without any frame, firstFrameOffset, version, layer,
samplingRate, mode and bitrateMode are null and the counts 0. A file that fails has "error":
{"code": _N_, "message": _text_} instead of its results (see Errors).

The JSON is written as it is produced: each file's object as soon as the file is done, a scan's
columns as they come, so the memory a run takes does not grow with the number of columns or files
(`--json --scan /dev/zero` writes an endless array in flat memory). The output is always valid
UTF-8. `share/mpegheader/mpegheader-cli.schema.json` in the installation (`/usr/share/...` from
the Debian package) is the JSON Schema, draft 2020-12, of both JSON forms, with every key
pinned.)~"},

    {.names = "--json-lines",
     .summary = "Print one JSON object per file and line, each when it is done",
     .description = R"~(prints the same objects without the array around them, one per line, each
as soon as its file is done: for thousands of files, and for programs that read as they go. With
`--frames` each frame is a line of its own instead of the "frameList" array, {"file": ...,
"frame": 0, ...}, written as the walk goes, before the line of its file.)~"},

    {.names = "-r,--recursive",
     .synopsis = "[`-r` [`--all-files`]]",
     .summary = "Walk the folders among the FILEs for their MPEG audio files",
     .description = R"~(walks each _FILE_ that is a folder: the files in it and in its subfolders,
depth first, the entries of each folder in byte order of their names. It takes the files named as
MPEG audio: those whose names end in `.mp3`, `.mp2`, `.mp1`, `.mpa` or `.mpga`, in any case, so
that a music folder's cover art, cue sheets and text files are left alone. A backup that
`--in-place` left, _NAME_`.orig`, is never taken. Regular files and symbolic links to them are
taken; symbolic links to folders are not followed, so a link back up the tree does no harm (a
folder named as _FILE_ is walked even when its name is a link), and devices, pipes and sockets are
left out. A file named as _FILE_ is taken whatever its name. Without `-r` a folder named as _FILE_
is reported as one ("is a folder, not a file: -r walks the files in it.", code 5).)~"},

    {.names = "--all-files",
     .summary = "With -r, take every file of the folders, not only MPEG audio by name",
     .description = R"~(takes every file of the folders that `-r` walks, whatever its name,
except the backups _NAME_`.orig`.)~"},

    {.names = "--files-from",
     .argument = "LIST",
     .synopsis = "[`--files-from` _LIST_ [`--null`]]",
     .summary = "Read more names from LIST, one per line; - is standard input",
     .description = R"~(reads further names from the file _LIST_, or from standard input when
_LIST_ is "`-`", one per line, and takes them after the _FILE_ arguments, which may then be left
out. Names are taken byte for byte: only the line break ends one, and empty names are skipped. The
list is read as the names are needed, so a program that writes it into a pipe gets the results
while it writes: `find Music -name '*.mp3' -print0 | mpegheader-cli --files-from - --null
--json-lines --details`. A name that holds a NUL byte (in a list of lines) names no file: it is
reported as an invalid name (code 3, "Ungültiger Dateiname."), and the list goes on. A line longer
than 64 KiB is no file name either: its first 64 KiB are taken as a name, which fails as a name too
long ("E/A-Fehler 36.", ENAMETOOLONG), and the rest of the line is skipped, so that a list without
line breaks cannot fill the memory.)~"},

    {.names = "--null",
     .summary = "The names in LIST end in NUL bytes, not line breaks",
     .description = R"~(ends each name in _LIST_ with a NUL byte instead of a line break, as `find
-print0` writes them.)~"},

    {.names = "--jobs",
     .argument = "N",
     .synopsis = "[`--jobs` _N_]",
     .summary = "Analyse N files side by side (default: one per processor)",
     .description = R"~(analyses up to _N_ files at once, each on a thread of its own, and prints
their results in the order of the names, exactly as one file after another would: the text, the
JSON and its lines, the lines on standard error, the summary and the exit status. The default is
one per processor the program may run on; `--jobs 1` analyses one file after another. A file is
written out as soon as it and every file before it are done, so that the output keeps coming; the
files after it wait with what they found (at most a few per thread, and of each file only the
first few thousand frames or columns), so that the memory a run takes does not grow with the
files. Repaired copies are named in the order of the files too, and with `--in-place` a file that
is named twice waits for its first repair. A signal stops every file at once: what was written
stays, and the files after the one being written print nothing.)~"},

    {.names = "-h,--help",
     .summary = "Print this help message and exit",
     .description = R"~(prints the help: the options, the output, the errors and the exit
statuses.)~"},

    {.names = "--version",
     .summary = "Display program version information and exit",
     .description = R"~(prints the program's name and version.)~"},

    {.names = "--",
     .synopsis = "[`--`] _FILE_...",
     .description = R"~(ends the options: every argument after it is a file name, even one that
begins with "`-`".)~"},
});

// The check topic's lead; the codes follow it, from the check's own table.
constexpr std::string_view CheckLead = R"~(`--check` judges each file by what the walk found, and names each
finding with a code that scripts may rely on: a code is never renamed or given another meaning.)~";

// How the check topic heads the codes of each severity, in the order it lists them.
struct SeverityHeading {
    // Compared with the severity of each finding code to pick the codes that belong under this
    // heading.
    mpeg::Severity severity;
    // Printed as it stands, with a colon and a blank added after it by checkTopicText().
    std::string_view heading;
};

// The order of the rows is the order in the text. A severity without a row has its codes left out
// of the topic without any message, so a new severity needs a row here and a larger array size.
// With a size above the number of rows, the spare rows would have an empty heading.
constexpr std::array<SeverityHeading, 3> SeverityHeadings{{
    {mpeg::Severity::Error, "Errors"},
    {mpeg::Severity::Warning, "Warnings"},
    {mpeg::Severity::Info, "Info"},
}};

// A code's description is plain English; a name in it such as main_data_begin is a literal of
// the markup, whose underscores would otherwise open a placeholder.
std::string markedDescription(std::string_view description) {
    // A backtick in the description would pair up with those added below and turn the wrong part
    // into a literal, and a line break could start a new line in the middle of the running text.
    // Either is a mistake in the table, not in a user's input, hence a logic_error; it surfaces
    // when topics() is first called.
    if (description.find_first_of("`\n") != std::string_view::npos)
        throw std::logic_error("a finding code's description holds a ` or a line break: " +
                               std::string(description));
    std::string out;
    // Compares with ASCII ranges instead of using isalnum(), so the result does not depend on the
    // locale and a negative char does no harm. Bytes of a multi-byte UTF-8 character are not name
    // characters and are copied unchanged.
    const auto isNameCharacter = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    // The loop header has no increment; each pass moves i itself, by one character when no name
    // starts there and else by the length of the name, so it always comes to an end.
    for (std::size_t i = 0; i < description.size();) {
        std::size_t end = i;
        // The length is tested before the character is read, so a name that ends the description
        // is found without reading past it.
        while (end < description.size() && isNameCharacter(description[end]))
            ++end;
        // No name starts at i: the character is a blank, a hyphen, a bracket or the like, and goes
        // out as it is. Hyphens therefore split words: "band-limited" is seen as the two names
        // "band" and "limited", and neither gets backticks.
        if (end == i) {
            out += description[i++];
            continue;
        }
        // Takes the whole run of name characters at once, because the opening backtick has to be
        // written before the first character while the underscore that calls for it may come much
        // later. From "main_data_begin is 0" the first run is "main_data_begin", which gets
        // backticks, while "is" and "0" are copied plain.
        const std::string_view name = description.substr(i, end - i);
        // Appended piece by piece: GCC 12 takes "`" + name + "`" for an overlapping copy at -O3.
        const bool literal = name.find('_') != std::string_view::npos;
        if (literal)
            out += '`';
        out += name;
        // Has to use the same condition as the opening backtick, or the literal would run on into
        // the rest of the description.
        if (literal)
            out += '`';
        // Continues at the character that ended the name. It is not a name character, or it is the
        // end of the text, so the next pass never takes up the same name again.
        i = end;
    }
    return out;
}

// "Errors: no-audio (no frame that ...), ...", then the warnings and the info, each severity
// a sentence: every code of the check's table with its description. A code is typed as it
// stands, so it is a literal: the manual page neither breaks it at its hyphens nor prints them
// as anything but minus signs.
std::string checkTopicText() {
    // The lead ends with its full stop and no blank after it, which is why each severity below
    // starts by adding one.
    std::string text(CheckLead);
    // Goes through the whole code table once per heading. That groups the codes by severity and
    // keeps the table's own order within each group, without sorting or copying the table.
    for (const SeverityHeading& heading : SeverityHeadings) {
        // Collected apart from the topic's text, so that the heading is written only once it is
        // known that at least one code belongs under it.
        std::string list;
        for (const mpeg::FindingCode& code : mpeg::findingCodeTable()) {
            if (code.severity != heading.severity)
                continue;
            // The list is empty only before its first code, so the comma comes between entries and
            // not before the first.
            if (!list.empty())
                list += ", ";
            // Opens the literal that the backtick before the bracket closes. The code goes in
            // whole, hyphens included; only its description has to be searched for names.
            list += '`';
            list += code.code;
            list += "` (";
            // Has to go through markedDescription(): an underscore that arrives bare would be read
            // as the start of a placeholder in the finished text.
            list += markedDescription(code.description);
            list += ')';
        }
        // Without this, a severity that has no codes would leave a bare heading with a colon and a
        // full stop.
        if (list.empty())
            continue;
        // Adds one sentence to the topic. For two codes x and y among the errors the pieces give "
        // Errors: `x` (...), `y` (...)." with the blank that parts it from the sentence before.
        text += ' ';
        text += heading.heading;
        text += ": ";
        text += list;
        // The full stop belongs to the whole list, so a description in the table, which ends up
        // inside brackets, needs none of its own.
        text += '.';
    }
    return text;
}

// The repair's action codes as an example block, one per line, each description beside its code
// and broken at the manual's width onto lines indented as far.
std::string repairActionsText() {
    // Four blanks are what the markup takes for the start of an example line. With fewer, the
    // table would be treated as running text and its columns would be lost.
    constexpr std::size_t Indent = 4;
    // The least distance between a name and its description; the longest name has exactly this
    // much after it, shorter ones have more.
    constexpr std::size_t Gap = 2;
    // The longest line allowed, indent included. It is compared with std::string sizes, so it
    // counts bytes, which equal columns as long as the names and descriptions are ASCII.
    constexpr std::size_t Width = 80;
    // The longest name has to be known before the first line can be laid out, hence a separate
    // pass over the table ahead of the one that writes.
    std::size_t nameWidth = 0;
    for (const mpeg::RepairCodeRow& row : mpeg::repairCodeTable())
        nameWidth = std::max(nameWidth, row.name.size());
    // As long as everything to the left of the descriptions, it serves both as the start of a
    // continuation line and as the measure for padding the first one. Were the longest name 17
    // characters, it would be 4 + 17 + 2 = 23 blanks, leaving 57 columns for the words.
    const std::string blank(Indent + nameWidth + Gap, ' ');
    std::string text;
    for (const mpeg::RepairCodeRow& row : mpeg::repairCodeTable()) {
        // The first line of a row starts with the name in the place where continuation lines have
        // blanks.
        std::string line = std::string(Indent, ' ') + std::string(row.name);
        // Can only lengthen the line: indent and name together are at most Indent + nameWidth
        // characters, which is Gap less than the size asked for. No name is ever cut, and all
        // descriptions start in the same column.
        line.resize(blank.size(), ' ');
        // The part of the description not yet placed. Only the view shrinks from the front as
        // words are taken; the text in the table is not touched.
        std::string_view words = row.description;
        // True while the current line has no word of the description yet. It suppresses both the
        // blank before a word and the line break.
        bool first = true;
        while (!words.empty()) {
            const std::size_t space = words.find(' ');
            // For the last word find() gives npos, and substr() with that length takes all that is
            // left, so the end of the description needs no case of its own.
            const std::string_view word = words.substr(0, space);
            // The 1 stands for the blank that would go before the word. A line of 74 characters
            // still takes a word of 5, since 74 + 1 + 5 = 80, while a word of 6 would make 81 and
            // moves to the next line. A word too long for the column stays on a line by itself and
            // sticks out, because the first word of a line is placed without this test; otherwise
            // it would be pushed on from line to line without end.
            if (!first && line.size() + 1 + word.size() > Width) {
                // Hands over the full line before the word that did not fit is placed; that word
                // is added below, after the line has been started anew.
                text += line + '\n';
                line = blank;
                // The new line holds nothing but its indent, which already ends in the gap, so its
                // first word must not get another blank.
                first = true;
            }
            if (!first)
                line += ' ';
            line += word;
            first = false;
            // Drops the word and the one blank after it. After the last word the view becomes
            // empty, which ends the loop; adding 1 to npos would instead wrap around to 0 and take
            // the same word again.
            words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        }
        // The last line of a row was not written in the loop, which writes a line only when
        // another word overflows it. A row with an empty description still gets its line, with the
        // name alone.
        text += line + '\n';
    }
    // Takes off the final line break, so that the caller alone decides how many follow the table.
    // This relies on the table having at least one row, since pop_back() needs a string that is
    // not empty.
    text.pop_back();
    return text;
}

// Joins lead, table and rest into the one description that options() puts into the entry for
// --repair. The result is a string of its own, so whoever keeps views into it has to keep the
// string as well.
std::string repairText() {
    std::string text(RepairLead);
    // The lead ends in a colon without a line break, so two of them end its line and leave one
    // empty line, which sets the example block apart from the paragraph before it.
    text += "\n\n";
    text += repairActionsText();
    // repairActionsText() leaves its last line open, so this again makes exactly one empty line.
    // With a single line break the rest would follow directly on the table's last row.
    text += "\n\n";
    text += RepairRest;
    return text;
}

// The topics after the check topic, which comes first.
constexpr auto FixedTopics = std::to_array<Manual::Topic>({
    {.id = "output",
     .title = "Output",
     .text = R"~(For every _FILE_, in the order given, the text output is a block of lines:
"File:" with the name, then the four bytes at offset 0 decoded as an MPEG audio frame header
(ISO/IEC 11172-3 and 13818-3), whatever they hold, as the window shows them: its thirteen fields
under the window's labels, "Sync Word" to "Deemphasis", and "Bitrate Index:". No frame is searched
for: an ID3 tag at the start shows as "Sync nicht $FFF". With `--details` an empty line, the line
"Stream" and the stream details follow, with `--scan` the scale line and a line per column. An
empty line separates the files.)~"},

    {.id = "input",
     .title = "Input",
     .text = R"~(Each _FILE_ is opened once: the header, the walk and the scan read the same
open file, and the scan gets the header's four bytes first. A pipe such as `/dev/stdin` therefore
gives the header and columns of the file it carries: `cat a.mp3 | mpegheader-cli --scan
--blocks-per-column 2 /dev/stdin` prints what `mpegheader-cli --scan --blocks-per-column 2 a.mp3`
prints. The walk reads the file again from offset 0 and looks at its end for tags, which a pipe
cannot give: `--details` on a pipe fails with "E/A-Fehler 29." (ESPIPE) before the pipe is read
any further, standard error adds "Stream details need a seekable file, not a pipe.", and the file
gets no scan either.)~"},

    {.id = "names",
     .title = "File names",
     .text = R"~(In the text output and in messages on standard error, a file name shows
control characters and bytes that are not valid UTF-8 escaped, as shell tools do: `\n`, `\t`,
`\r`, `\x1b`, `\xff`, and a backslash as `\\`, so that a name can neither forge report lines nor
send escape sequences to the terminal; valid UTF-8 ("Straße.mp3") stays as it is. JSON has the
names as they are, except that each byte that is not valid UTF-8 becomes U+FFFD, so that the
output always parses.)~"},

    {.id = "errors",
     .title = "Errors",
     .text = R"~(A file that cannot be read is reported on standard error as "_FILE_:
_message_." with the window's German messages, for example "Datei nicht gefunden.", and in JSON as
{"file": ..., "error": {"code": 2, "message": "Datei nicht gefunden."}}; the other files are still
processed. The code is 2 (file not found), 3 (a folder on the path not found, or a name that holds
a NUL byte), 4 (too many open
files), 5 (access denied) or 100 (read past the end), and for any other failure the system's error
number (errno) with the message "E/A-Fehler _N_.", even where that number equals one of the five:
a read error, EIO, gives code 5 and "E/A-Fehler 5.". A folder that cannot be listed and a _LIST_
that cannot be read are reported the same way. A folder named without `-r` has code 5 and says
what it is: "is a folder, not a file: -r walks the files in it.".

A file whose header cannot be read (missing, unreadable, shorter than four bytes) is neither
walked nor scanned, unlike in the window: a walk or scan would only fail again or find nothing, so
every file has at most one error. A scan that fails part way keeps the columns printed before the
failure. A file that becomes shorter while it is scanned keeps the columns read until then, and
standard error says "_FILE_: the file became shorter during the scan"; the exit status stays as it
is.

Output that cannot be written (a full disk, a reader such as `head` that has gone while SIGPIPE
is ignored) ends the run at the first failed write, with "mpegheader-cli: the output could not be
written" on standard error and status 1; so do `--help` and `--version`.)~"},

    {.id = "signals",
     .title = "Signals",
     .text = R"~(SIGINT (Ctrl+C) and SIGTERM end a run at the next block of a walk or scan,
or at the next piece of a list of names, also of one that never yields a name (`--files-from
/dev/zero`): the progress line is erased, the output collected so far is written (JSON then ends where the run
was cut off; a run stopped between two files, or while a repaired copy took its name, closes it),
and the exit status is 130 or 143. A second signal ends the run at once, as a read or
write that waits for ever (a silent pipe) cannot see the first. A signal that was ignored when the
program started stays ignored.)~"},
});

// Each meaning is a phrase that begins in lower case and has no full stop, so that it can follow
// its number in a sentence or a list. The last two agree with Interruption::exitStatus(), which
// adds 128 to the signal's number: 128 + 2 for SIGINT and 128 + 15 for SIGTERM. A change there has
// to be repeated here.
constexpr auto ExitStatuses = std::to_array<Manual::ExitStatus>({
    {.status = 0, .meaning = "when every file was read"},
    {.status = 1,
     .meaning =
         "when a file, folder or list could not be read, a repaired copy could not be written, or the output "
         "could not be written"},
    {.status = 2, .meaning = "for a mistake on the command line, with a short usage text on standard error"},
    {.status = 3,
     .meaning = "with `--check` when every file was read and any file's verdict is \"errors\" (with "
                "`--repair` the copy's "
                "where one was written); 1 and 2 come first"},
    {.status = 130, .meaning = "after SIGINT"},
    {.status = 143, .meaning = "after SIGTERM"},
});

// Compares whole names, dashes included, with each part of a comma-separated list, so "--he" or
// "help" does not match "-h,--help". An empty list matches nothing. Blanks are not trimmed: one
// typed after a comma would become part of the name and keep it from being found.
bool isNameOf(std::string_view name, std::string_view names) {
    while (!names.empty()) {
        // For "--help" in "-h,--help" the comma is at 2 and "-h" does not match; the list then
        // shrinks to "--help", where no comma is found and the whole rest is compared and matches.
        const std::size_t comma = names.find(',');
        // Without a comma the length is npos, which substr() cuts down to what is there, so a list
        // of one name and the last name of a longer list take the same path.
        if (names.substr(0, comma) == name)
            return true;
        // Steps past the comma. The last name has none after it, so the list is set to empty
        // explicitly, which ends the loop.
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    return false;
}

} // namespace

// The table is completed on the first call; later calls return the same storage. Function-local
// statics are initialised once even when several threads call at the same time, so no lock is
// needed here.
std::span<const Manual::Option> Manual::options() {
    // Static because the entry for --repair keeps only a view of this text: a local string would
    // be gone when the function returns. It also has to stand before AllOptions, whose initialiser
    // reads it.
    static const std::string RepairText = repairText();
    // Needs no capture for RepairText, as a static can be used in a lambda without one. The lambda
    // lets the table be changed while it is built and still be const afterwards.
    static const auto AllOptions = [] {
        // The constant table cannot be written to, and auto drops its const, so this is a copy
        // that can be. Copying is cheap: the texts themselves are not duplicated, only the entries
        // that point to them.
        auto all = Options;
        // Finds the entry by the exact text of its names, and its description in the table is
        // empty until it is filled here. Should that entry get another name, or a second one after
        // a comma, the comparison has to follow, or the option would be left without a
        // description.
        for (Option& option : all)
            if (option.names == "--repair")
                option.description = RepairText;
        return all;
    }();
    // The array becomes a span over static storage, so callers may keep it, and the views inside
    // it, for as long as the program runs.
    return AllOptions;
}

// Works like options(): built on the first call and shared after that. The first call is also the
// one that can throw, when a finding code's description does not pass the test in
// markedDescription(); a static whose initialiser throws counts as not initialised, so the next
// call tries again.
std::span<const Manual::Topic> Manual::topics() {
    // Has to outlive the function, since the check topic refers to this string without owning it,
    // and has to come before AllTopics, which takes the view.
    static const std::string CheckText = checkTopicText();
    static const auto AllTopics = [] {
        // One place more than the fixed topics, for the check topic. The size follows FixedTopics,
        // so a topic added there needs no change here.
        std::array<Topic, FixedTopics.size() + 1> all{};
        // The first place belongs to the one topic whose text is put together at run time, which
        // is why it cannot stand in the constant table with the others.
        all.front() = {.id = "check", .title = "Check", .text = CheckText};
        // Shifted by one so as not to overwrite the check topic: "output", the first fixed topic,
        // lands at index 1, and "signals", the last, in the last place. The order of FixedTopics
        // is kept.
        std::copy(FixedTopics.begin(), FixedTopics.end(), all.begin() + 1);
        return all;
    }();
    return AllTopics;
}

// Nothing is put together at run time here, so the constant table is handed out directly, without
// a static copy as in the two functions above.
std::span<const Manual::ExitStatus> Manual::exitStatuses() {
    return ExitStatuses;
}

// Looks an option up by any one of its names, so "-r" and "--recursive" give the same entry. The
// name is passed with its dashes, as it is typed on the command line. The reference stays valid
// for the rest of the run, as it points into the table that options() keeps.
const Manual::Option& Manual::option(std::string_view name) {
    // Goes through options() and not through the constant table, in which the entry for --repair
    // still has an empty description.
    const std::span<const Option> all = options();
    // A plain search from the front: the table is short, and the first entry that lists the name
    // wins, so a name should stand in one entry alone.
    const auto found =
        std::find_if(all.begin(), all.end(), [name](const Option& o) { return isNameOf(name, o.names); });
    // A missing entry means that the program asks for an option the table above lacks, a mistake
    // in the code and not in what a user typed, so it is thrown as a logic_error that names the
    // option. Adding an option that is looked up here therefore needs an entry in Options as well.
    if (found == all.end())
        throw std::logic_error("the manual does not describe the option " + std::string(name));
    // The span is local but the entry is not: it belongs to the static array behind the span, so
    // returning a reference to it is valid.
    return *found;
}

} // namespace cli
