/*
 * Turns the results of a run into JSON text and writes it out piece by piece, so the object of a
 * file never exists as one value in memory. Result structures become small Json values, which
 * dumped() makes into text and member() appends to the open object; write() passes that text to
 * the console or keeps it in held_. beginFile() opens the object and endFile() closes it along
 * with a scan or frame list still open, which inScan_ and inFrames_ record. As lines, the start of
 * the object is held until release(), so that frame lines can go out before it.
 */
#include "cli/JsonReport.h"

#include "analysis/check/EncoderLowpass.h"
#include "analysis/format/HeaderLayout.h"
#include "analysis/report/ReportText.h"
#include "analysis/view/FrameTable.h"
#include "cli/Output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

// The keys of the thirteen header texts, in their order.
constexpr std::array<const char*, mpeg::HeaderTextCount> HeaderKeys{
    "sync",    "version", "layer",      "protection", "bitrate",  "samplingRate", "padding",
    "private", "mode",    "jointBands", "copyright",  "original", "emphasis",
};

// Tests for presence, not for the value, so a 0 that was read stays 0 and only a missing number
// becomes null.
template <class T> Json numberOrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// A braced list whose elements are all pairs starting with a string becomes an object in
// nlohmann::json, with the pairs in the order typed here.
Json infoJson(const mpeg::InfoTag& info) {
    return {{"type", info.type},
            {"frames", numberOrNull(info.frames)},
            {"bytes", numberOrNull(info.bytes)},
            {"toc", info.toc},
            {"quality", numberOrNull(info.quality)}};
}

// Of these fields only lowpassHz can be absent and come out as null; the others are plain members
// of the tag and are written as they stand.
Json encoderJson(const mpeg::EncoderTag& encoder) {
    return {{"name", encoder.name},
            {"vbrMethod", encoder.vbrMethod},
            {"lowpassHz", numberOrNull(encoder.lowpassHz)},
            {"encoderDelay", encoder.encoderDelay},
            {"encoderPadding", encoder.encoderPadding},
            {"tagCrcOk", encoder.tagCrcOk},
            {"musicLength", encoder.musicLength},
            {"musicCrc", encoder.musicCrc}};
}

// To the millisecond, as the text shows seconds.
double roundedSeconds(double seconds) {
    // For example, 1.23456 becomes 1234.56, rounds to 1235 and comes out as 1.235. std::round
    // takes halves away from zero.
    return std::round(seconds * 1000) / 1000;
}

// The rounding needs a number, so a missing duration is turned into null before roundedSeconds()
// is reached.
Json secondsOrNull(const std::optional<double>& seconds) {
    return seconds ? Json(roundedSeconds(*seconds)) : Json(nullptr);
}

// The walked frames give a duration in any case, 0 included; the other three sources may be
// missing and are then null under their key.
Json durationsJson(const mpeg::Durations& durations) {
    return {{"frames", roundedSeconds(durations.frames)},
            {"infoTag", secondsOrNull(durations.infoTag)},
            {"gapless", secondsOrNull(durations.gapless)},
            {"sizeEstimate", secondsOrNull(durations.sizeEstimate)}};
}

// Serves both the file's own check and the check of a repaired copy, so the two have the same
// shape in the output.
Json checkJson(const mpeg::StreamCheck& check) {
    // Made an array from the start: a default Json is null, and a check without findings has to
    // give [].
    Json findings = Json::array();
    std::transform(check.findings.begin(), check.findings.end(), std::back_inserter(findings),
                   [](const mpeg::Finding& finding) {
                       return Json{{"code", finding.code},
                                   {"severity", mpeg::severityText(finding.severity)},
                                   {"offset", numberOrNull(finding.offset)},
                                   {"count", finding.count},
                                   {"message", finding.message()}};
                   });
    return {{"verdict", mpeg::verdictText(check.verdict)}, {"findings", std::move(findings)}};
}

// The measured bandwidth (--deep) and the encoder's lowpass beside it.
Json bandwidthJson(const mpeg::StreamInfo& info) {
    // Without a measurement the whole "bandwidth" value is null, not an object full of nulls.
    if (!info.bandwidth)
        return nullptr;
    const mpeg::AudioBandwidth& bandwidth = *info.bandwidth;
    // The encoder's lowpass may be unknown although the bandwidth was measured; encoderHz and
    // encoderSource then become null together.
    const std::optional<mpeg::EncoderLowpass> lowpass = mpeg::encoderLowpass(info);
    // edgeDropDb has a meaning only beside a sharp edge, so it is null when sharpEdge is false,
    // whatever number the structure holds.
    return {{"audioHz", bandwidth.audioHz},
            {"encoderHz", lowpass ? Json(lowpass->hz) : Json(nullptr)},
            {"encoderSource",
             lowpass ? Json(std::string(mpeg::lowpassSourceText(lowpass->source))) : Json(nullptr)},
            {"sharpEdge", bandwidth.sharpEdge},
            {"edgeDropDb", bandwidth.sharpEdge ? Json(bandwidth.edgeDropDb) : Json(nullptr)},
            {"granules", bandwidth.granules},
            {"loudGranules", bandwidth.loudGranules},
            {"loudSeconds", std::round(bandwidth.loudSeconds * 1000) / 1000}};
}

// The stream details. Scripts rely on the keys, their order and their types: every key is always
// there, null where the stream has no value for it.
Json streamJson(const mpeg::StreamInfo& info) {
    // This one condition decides for all keys that describe a frame, so they are either all filled
    // or all null.
    const bool found = info.firstFrameOffset.has_value();
    const mpeg::FrameShape& frame = info.firstFrame;
    // The argument is evaluated before the lambda is called, so versionText() and the others also
    // run when no frame was found and have to cope with what firstFrame holds then.
    const auto ifFound = [found](Json value) {
        return found ? std::move(value) : Json(nullptr);
    };

    Json syncLosses = Json::array();
    std::transform(info.syncLosses.begin(), info.syncLosses.end(), std::back_inserter(syncLosses),
                   [](const mpeg::SyncLoss& loss) {
                       return Json{{"offset", loss.offset}, {"skipped", loss.skipped}, {"cut", loss.cut}};
                   });
    Json tags = Json::array();
    std::transform(info.tags.begin(), info.tags.end(), std::back_inserter(tags),
                   [](const mpeg::TagInfo& tag) {
                       return Json{{"type", tag.type}, {"offset", tag.offset}, {"size", tag.size}};
                   });

    // ordered_json keeps keys in the order of insertion, so the order of the assignments below is
    // the order in the output; moving one changes what scripts see.
    Json stream = Json::object();
    stream["firstFrameOffset"] = numberOrNull(info.firstFrameOffset);
    stream["skippedBeforeFirstFrame"] = info.skippedBeforeFirstFrame;
    stream["rejectedSyncs"] = {{"count", info.rejectedSyncs.count},
                               {"firstOffset", numberOrNull(info.rejectedSyncs.first)}};
    stream["version"] = ifFound(mpeg::versionText(frame.version));
    stream["layer"] = ifFound(mpeg::layerText(frame.layer));
    stream["samplingRate"] = ifFound(frame.samplingRate);
    stream["mode"] = ifFound(std::string(mpeg::modeName(info.mode)));
    stream["frames"] = info.frames;
    // The same figure appears again as "frames" inside "durations".
    stream["durationSeconds"] = roundedSeconds(info.durations.frames);
    stream["samples"] = info.samples;
    stream["durations"] = durationsJson(info.durations);
    stream["bitrateMode"] = ifFound(mpeg::bitrateModeText(info.bitrateMode));
    stream["averageBitrate"] = info.averageBitrate;
    stream["minBitrate"] = info.minBitrate;
    stream["maxBitrate"] = info.maxBitrate;
    stream["syncLosses"] = std::move(syncLosses);
    stream["syncLossCount"] = info.syncLossCount;
    stream["truncatedLastFrame"] = info.truncatedLastFrame();
    stream["tags"] = std::move(tags);
    stream["id3v2Count"] = info.id3v2Count;
    stream["info"] = info.info ? infoJson(*info.info) : Json(nullptr);
    stream["encoder"] = info.encoder ? encoderJson(*info.encoder) : Json(nullptr);
    stream["crc"] = {{"checked", info.crc.checked}, {"failed", info.crc.failed}};
    stream["audioDigest"] = info.audioDigest ? Json(*info.audioDigest) : Json(nullptr);
    stream["bandwidth"] = bandwidthJson(info);
    return stream;
}

// Not strict: a file name is bytes, and the JSON must stay valid whatever they are.
std::string dumped(const Json& value) {
    // The indent of -1 puts the value on a single line, which Layout::Lines depends on. Line
    // breaks inside strings come out escaped.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

// Keeps a reference to the console, which has to outlive the report.
JsonReport::JsonReport(Output& console, Layout layout)
    : console_(console)
    , layout_(layout) {}

void JsonReport::beginFile(const std::string& fileName) {
    if (layout_ == Layout::Array)
        console_.separate("[\n", ",\n");
    // Kept as finished JSON, quotes and escapes included, because frame() puts it into each frame
    // line.
    fileJson_ = dumped(fileName);
    // As lines, the frame lines go before the object: its members wait until they are done.
    holding_ = layout_ == Layout::Lines;
    held_.clear();
    // The object stays open until endFile(). As "file" always comes first, member() can put a
    // comma before each key without asking whether it is the first.
    write("{\"file\":");
    write(fileJson_);
}

// Does not release the held text: as lines, these members still wait for the frame lines.
void JsonReport::header(const mpeg::FrameHeader& header) {
    Json texts = Json::object();
    // Pairs key and text by index alone, so HeaderKeys and header.texts must keep the same order.
    for (std::size_t i = 0; i < HeaderKeys.size(); ++i)
        texts[HeaderKeys[i]] = header.texts[i];
    member("header", dumped(texts));
    member("bitrateIndex", dumped(header.fields.BitrateIndex));
    member("syncOk", dumped(header.syncOk));
}

void JsonReport::check(const mpeg::StreamCheck& check) {
    // From here on the object goes out directly. As lines, frames have to be delivered before this
    // call, or their lines would land in the middle of the object.
    release();
    member("check", dumped(checkJson(check)));
}

void JsonReport::details(const mpeg::StreamInfo& info) {
    release();
    member("stream", dumped(streamJson(info)));
}

void JsonReport::map(const mpeg::FileMap& map) {
    release();
    Json ranges = Json::array();
    for (const mpeg::MapRange& range : map.ranges()) {
        Json object = {
            {"kind", mpeg::rangeKindText(range.kind)}, {"offset", range.offset}, {"length", range.length}};
        // Only these two kinds count frames; the key is left out for the others instead of being
        // null.
        if (range.kind == mpeg::RangeKind::Audio || range.kind == mpeg::RangeKind::OtherStream)
            object["frames"] = range.frames;
        if (!range.note.empty())
            object["note"] = range.note;
        ranges.push_back(std::move(object));
    }
    member("map", dumped(ranges));
    member("mapOmitted", dumped(map.omitted()));
}

// Reads outcome.plan without a test, so the caller has to set it before.
void JsonReport::repair(const RepairOutcome& outcome) {
    release();
    Json actions = Json::array();
    for (const mpeg::RepairAction& action : outcome.plan->actions)
        actions.push_back({{"code", mpeg::repairCodeName(action.code)},
                           {"offset", action.offset},
                           {"length", action.length},
                           {"reason", action.reasonText()}});
    Json left = Json::array();
    for (const mpeg::UnrepairedFinding& finding : outcome.plan->notRepaired)
        left.push_back({{"code", finding.code},
                        {"offset", numberOrNull(finding.offset)},
                        {"count", finding.count},
                        {"reason", finding.reasonText()}});
    const auto nameOrNull = [](const std::optional<std::string>& name) {
        return name ? Json(*name) : Json(nullptr);
    };
    // "verdict" repeats the one inside "copyCheck" for readers that want nothing more; both are
    // null when no copy was checked.
    Json repair = {
        {"actions", std::move(actions)},
        {"notRepaired", std::move(left)},
        {"result", repairResultCode(outcome.result)},
        {"written", nameOrNull(outcome.written)},
        {"backup", nameOrNull(outcome.backup)},
        {"verified", outcome.verified},
        {"verdict", outcome.copyCheck ? Json(mpeg::verdictText(outcome.copyCheck->verdict)) : Json(nullptr)},
        {"copyCheck", outcome.copyCheck ? checkJson(*outcome.copyCheck) : Json(nullptr)},
        {"message", repairResultText(outcome)}};
    member("repair", dumped(repair));
}

void JsonReport::beginFrames() {
    if (layout_ == Layout::Lines)
        return;
    member("frameList", "[");
    // Set after member(), which calls endFrames(): set before, the list would be closed before its
    // key is written.
    inFrames_ = true;
    anyFrame_ = false;
}

void JsonReport::frame(const mpeg::FrameRecord& record) {
    frameText_.clear();
    if (layout_ == Layout::Lines) {
        frameText_ += "{\"file\":";
        frameText_ += fileJson_;
        frameText_ += ',';
    } else {
        // std::exchange returns the old value, so the first frame gets no comma and each later one
        // does.
        if (std::exchange(anyFrame_, true))
            frameText_ += ',';
        frameText_ += '{';
    }
    // The braces come from here, so the appended text has to be the bare members, without a comma
    // in front.
    mpeg::appendFrameJson(frameText_, record);
    frameText_ += layout_ == Layout::Lines ? "}\n" : "}";
    // Straight to the console, past a held object: the frame lines come before it.
    console_.write(frameText_);
}

void JsonReport::scale(std::int64_t blocksPerColumn) {
    release();
    // The value is left unfinished on purpose; column() fills the array and endScan() adds "]}".
    // member() does not close a scan, so only column(), failure() or endFile() may follow.
    member("scan", "{\"blocksPerColumn\":");
    console_.write(dumped(blocksPerColumn));
    console_.write(",\"columns\":[");
    inScan_ = true;
    anyColumn_ = false;
}

void JsonReport::column(std::int64_t /*column*/, int value) {
    // Columns arrive numbered 0, 1, 2, ...: the position in the array is the number. Called for
    // every column of a scan: formatted without allocations.
    std::array<char, 16> text{};
    // Room is enough: a comma and the longest 32-bit int, -2147483648, take 12 of the 16
    // characters. A second column of 417 gives ",417".
    char* end = text.data();
    if (std::exchange(anyColumn_, true))
        *end++ = ',';
    end = std::to_chars(end, text.data() + text.size(), value).ptr;
    console_.write(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

void JsonReport::failure(const mpeg::IoError& error) {
    release();
    // Closes the columns first, so that "error" stands beside "scan" in the file's object and the
    // columns already written remain.
    endScan();
    member("error", dumped({{"code", error.code()}, {"message", mpeg::asSentence(error.what())}}));
}

void JsonReport::endFile() {
    // A file that ended before any walk still has its start in held_, which must go out before the
    // closing brace.
    release();
    endScan();
    endFrames();
    console_.write("}");
    if (layout_ == Layout::Lines)
        console_.write("\n");
    // A reader gets each file as soon as it is done, and a run that is cut short later keeps it.
    console_.flush();
}

void JsonReport::finish() {
    // Without any file the opening bracket was not written either, so an empty run gives "[]".
    if (layout_ == Layout::Array)
        console_.write(console_.separated() ? "\n]\n" : "[]\n");
    console_.flush();
}

// The key goes out unescaped and the value has to be JSON text already. An open frame list is
// closed first, since the next key belongs to the object around it.
void JsonReport::member(std::string_view key, std::string_view value) {
    endFrames();
    write(",\"");
    write(key);
    write("\":");
    write(value);
}

// Clearing the flag while reading it makes a second call harmless: after failure(), endFile()
// calls this again and nothing is written.
void JsonReport::endScan() {
    if (std::exchange(inScan_, false))
        console_.write("]}");
}

// Writes past write(): a frame list is opened only in the array layout, where nothing is held.
void JsonReport::endFrames() {
    if (std::exchange(inFrames_, false))
        console_.write("]");
}

void JsonReport::write(std::string_view text) {
    if (holding_)
        held_ += text;
    else
        console_.write(text);
}

// Only the first call for a file writes; the later ones return at once, so each result method may
// call it without knowing what came before.
void JsonReport::release() {
    if (!std::exchange(holding_, false))
        return;
    console_.write(held_);
    held_.clear();
}

} // namespace cli
