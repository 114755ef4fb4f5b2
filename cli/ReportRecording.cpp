/*
 * Keeps each report call as one element of a vector of variants, in the order of arrival, with
 * copies of its arguments so that the caller's objects may go before the replay. Lines for
 * standard error take their place in the same sequence. replay() turns the elements back into
 * calls and empties the vector, after which the recording can be filled again.
 */
#include "cli/ReportRecording.h"

#include <type_traits>
#include <utility>

namespace cli {

// The target must not be this recording itself: a call added during the loop could move the
// vector's elements. If the report throws, the calls stay held, as they are cleared after the
// loop.
void ReportRecording::replay(Report& report, const Lines& lines) {
    for (Call& call : calls_) {
        std::visit(
            [&report, &lines](auto& held) {
                using Held = std::decay_t<decltype(held)>;
                // The type of the element selects the call at compile time. The last branch takes
                // Line, so a new alternative needs a branch of its own before it.
                if constexpr (std::is_same_v<Held, BeginFile>)
                    report.beginFile(held.name);
                else if constexpr (std::is_same_v<Held, std::unique_ptr<mpeg::FrameHeader>>)
                    report.header(*held);
                else if constexpr (std::is_same_v<Held, std::unique_ptr<mpeg::StreamCheck>>)
                    report.check(*held);
                else if constexpr (std::is_same_v<Held, std::unique_ptr<mpeg::StreamInfo>>)
                    report.details(*held);
                else if constexpr (std::is_same_v<Held, std::unique_ptr<mpeg::FileMap>>)
                    report.map(*held);
                else if constexpr (std::is_same_v<Held, std::unique_ptr<Repair>>) {
                    // The copied outcome still carries the caller's plan pointer, which may no
                    // longer be valid. It is set to the held copy here, or to null when there was
                    // no plan; this write is why the elements are visited as non-const.
                    held->outcome.plan = held->plan ? &*held->plan : nullptr;
                    report.repair(held->outcome);
                } else if constexpr (std::is_same_v<Held, BeginFrames>)
                    report.beginFrames();
                else if constexpr (std::is_same_v<Held, mpeg::FrameRecord>)
                    report.frame(held);
                else if constexpr (std::is_same_v<Held, Scale>)
                    report.scale(held.blocksPerColumn);
                else if constexpr (std::is_same_v<Held, Column>)
                    report.column(held.column, held.value);
                else if constexpr (std::is_same_v<Held, std::unique_ptr<mpeg::IoError>>)
                    report.failure(*held);
                else if constexpr (std::is_same_v<Held, EndFile>)
                    report.endFile();
                else
                    lines(held.text, held.notice);
            },
            call);
    }
    calls_.clear();
}

void ReportRecording::error(std::string line) {
    // The flag tells the receiver of the lines which kind this is: false for an error, true for a
    // notice.
    calls_.emplace_back(Line{std::move(line), false});
}

void ReportRecording::notice(std::string line) {
    calls_.emplace_back(Line{std::move(line), true});
}

void ReportRecording::beginFile(const std::string& fileName) {
    calls_.emplace_back(BeginFile{fileName});
}

void ReportRecording::header(const mpeg::FrameHeader& header) {
    calls_.emplace_back(std::make_unique<mpeg::FrameHeader>(header));
}

void ReportRecording::check(const mpeg::StreamCheck& check) {
    calls_.emplace_back(std::make_unique<mpeg::StreamCheck>(check));
}

void ReportRecording::details(const mpeg::StreamInfo& info) {
    calls_.emplace_back(std::make_unique<mpeg::StreamInfo>(info));
}

void ReportRecording::map(const mpeg::FileMap& map) {
    calls_.emplace_back(std::make_unique<mpeg::FileMap>(map));
}

void ReportRecording::repair(const RepairOutcome& outcome) {
    auto held = std::make_unique<Repair>(Repair{outcome, std::nullopt});
    // Copying the outcome copies just the pointer to the plan, so the plan itself is copied beside
    // it.
    if (outcome.plan != nullptr)
        held->plan = *outcome.plan;
    calls_.emplace_back(std::move(held));
}

void ReportRecording::beginFrames() {
    calls_.emplace_back(BeginFrames{});
}

void ReportRecording::frame(const mpeg::FrameRecord& record) {
    // Held by value, unlike the large results: a record costs no allocation of its own, but its
    // size counts towards that of every element.
    calls_.emplace_back(record);
}

void ReportRecording::scale(std::int64_t blocksPerColumn) {
    calls_.emplace_back(Scale{blocksPerColumn});
}

void ReportRecording::column(std::int64_t column, int value) {
    calls_.emplace_back(Column{column, value});
}

void ReportRecording::failure(const mpeg::IoError& error) {
    calls_.emplace_back(std::make_unique<mpeg::IoError>(error));
}

void ReportRecording::endFile() {
    calls_.emplace_back(EndFile{});
}

} // namespace cli
