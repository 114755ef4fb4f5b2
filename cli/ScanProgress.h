#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace cli {

class ProgressLine;

// Shows how far a long scan has come, as a percentage of the file, on the progress line (the
// console's, or a file's among others: see FileOutput). Scans shorter than Delay show nothing. Counting a
// block costs an increment and a test; the clock is read only every BlocksPerCheck blocks (1.7 MB of file),
// and the line is written only when the percentage changes.
class ScanProgress {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr std::int64_t BlocksPerCheck = 4096;
    static constexpr Clock::duration Delay = std::chrono::milliseconds(500);

    explicit ScanProgress(ProgressLine& line, Now now = &Clock::now);

    // Starts counting for a file of `fileSize` bytes; the line reads "<label>: <percent> %".
    // A size of 0 (an empty file, or a pipe, which has none) shows nothing.
    void start(std::string label, std::int64_t fileSize);

    // One more block of 417 bytes has been measured.
    void block() {
        if (++blocks_ % BlocksPerCheck == 0)
            check();
    }

    // Erases the line, if it was shown.
    void finish();

private:
    void check();

    ProgressLine& line_;
    Now now_;
    std::string label_;
    std::int64_t fileSize_ = 0;
    std::int64_t blocks_ = 0;
    Clock::time_point started_{};
    int shownPercent_ = -1;
};

} // namespace cli
