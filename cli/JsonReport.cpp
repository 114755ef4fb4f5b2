#include "JsonReport.h"

#include "Console.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

namespace cli {

namespace {

// The keys of the thirteen header texts, in their order.
constexpr std::array<const char*, mpeg::HeaderTextCount> HeaderKeys{
    "sync",    "version", "layer",      "protection", "bitrate",  "samplingRate", "padding",
    "private", "mode",    "jointBands", "copyright",  "original", "emphasis",
};

} // namespace

// The object of the file in progress. Keys keep the order in which they are set.
struct JsonReport::File {
    nlohmann::ordered_json object;
    std::optional<std::int64_t> blocksPerColumn;
};

JsonReport::JsonReport(Console& console)
    : console_(console) {}

JsonReport::~JsonReport() = default;

void JsonReport::beginFile(const std::string& fileName) {
    file_ = std::make_unique<File>();
    file_->object["file"] = fileName;
    columns_.clear();
}

void JsonReport::header(const mpeg::FrameHeader& header) {
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < HeaderKeys.size(); ++i)
        texts[HeaderKeys[i]] = header.texts[i];
    file_->object["header"] = std::move(texts);
    file_->object["bitrateIndex"] = header.fields.BitrateIndex;
    file_->object["syncOk"] = header.syncOk;
}

void JsonReport::scale(std::int64_t blocksPerColumn) {
    file_->blocksPerColumn = blocksPerColumn;
}

void JsonReport::column(std::int64_t /*column*/, int value) {
    // Columns arrive numbered 0, 1, 2, ...: the position in the array is the number.
    columns_.push_back(value);
}

void JsonReport::failure(const mpeg::IoError& error) {
    if (file_->blocksPerColumn)
        endScan();
    file_->object["error"] = {{"code", error.code()}, {"message", mpeg::asSentence(error.what())}};
}

void JsonReport::endFile() {
    if (file_->blocksPerColumn)
        endScan();
    console_.write(wroteAny_ ? ",\n" : "[\n");
    wroteAny_ = true;
    // Not strict: a file name is bytes, and the JSON must stay valid whatever they are.
    console_.write(file_->object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    file_.reset();
}

void JsonReport::endScan() {
    file_->object["scan"] = {{"blocksPerColumn", *file_->blocksPerColumn}, {"columns", columns_}};
    file_->blocksPerColumn.reset();
}

void JsonReport::finish() {
    console_.write(wroteAny_ ? "\n]\n" : "[]\n");
    console_.flush();
}

} // namespace cli
