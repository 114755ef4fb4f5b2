#include "cli/Batch.h"

#include "cli/Console.h"
#include "cli/FileAnalyzer.h"
#include "cli/FileNames.h"
#include "cli/FileOutput.h"
#include "cli/ProgressLine.h"
#include "cli/ReportRecording.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace cli {

namespace {

// "Scan" for the only file, "Scan 2/5" when the number of files is known, else "Scan 2".
std::string progressLabel(std::size_t number, std::optional<std::size_t> count) {
    if (count == 1)
        return "Scan";
    std::string label = "Scan ";
    label += std::to_string(number);
    if (count) {
        label += '/';
        label += std::to_string(*count);
    }
    return label;
}

// The device and inode a name stands for, where it stands for anything.
std::optional<std::pair<dev_t, ino_t>> identityOf(const std::string& name) {
    struct stat info {};
    if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0)
        return std::nullopt;
    return std::pair(info.st_dev, info.st_ino);
}

} // namespace

// One file of the run: its output, written straight out while it is the file being written
// out (`direct_`), held before that.
class Batch::Channel final : public FileOutput, public Report, public ProgressLine {
public:
    Channel(Batch& batch, std::size_t number, NextFile file)
        : batch_(batch)
        , number_(number)
        , file_(std::move(file)) {}

    const NextFile& file() const { return file_; }
    std::size_t number() const { return number_; }

    // With the batch's mutex held:
    bool done = false;
    FileOutcome result{FileResult::Stopped};
    std::optional<std::pair<dev_t, ino_t>> identity;

    // Hands on what is held and writes straight on from here.
    void promote() {
        const std::lock_guard lock(mutex_);
        held_.replay(batch_.report_,
                     [this](const std::string& line, bool notice) { batch_.writeLine(line, notice); });
        direct_.store(true);
        turn_.notify_all();
    }
    // The first file of the run writes straight out from its start.
    void startDirect() { direct_.store(true); }

    Report& report() override { return *this; }
    void error(std::string_view line) override {
        pass([&] { batch_.writeLine(std::string(line), false); }, [&] { held_.error(std::string(line)); });
    }
    void notice(std::string_view line) override {
        pass([&] { batch_.writeLine(std::string(line), true); }, [&] { held_.notice(std::string(line)); });
    }
    ProgressLine& progressLine() override { return *this; }
    bool awaitTurn() override {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, batch_.stop_.get_token(), [this] { return direct_.load(); });
        return direct_.load();
    }

    // A file's progress is drawn only while it is the one written out.
    void progress(std::string_view text) override {
        if (direct_.load())
            batch_.console_.progress(text);
    }
    void clearProgress() override {
        if (direct_.load())
            batch_.console_.clearProgress();
    }

    void beginFile(const std::string& fileName) override {
        pass([&] { out().beginFile(fileName); }, [&] { held_.beginFile(fileName); });
    }
    void header(const mpeg::FrameHeader& header) override {
        pass([&] { out().header(header); }, [&] { held_.header(header); });
    }
    void check(const mpeg::StreamCheck& check) override {
        pass([&] { out().check(check); }, [&] { held_.check(check); });
    }
    void details(const mpeg::StreamInfo& info) override {
        pass([&] { out().details(info); }, [&] { held_.details(info); });
    }
    void map(const mpeg::FileMap& map) override {
        pass([&] { out().map(map); }, [&] { held_.map(map); });
    }
    void repair(const RepairOutcome& outcome) override {
        pass([&] { out().repair(outcome); }, [&] { held_.repair(outcome); });
    }
    void beginFrames() override {
        pass([&] { out().beginFrames(); }, [&] { held_.beginFrames(); });
    }
    void frame(const mpeg::FrameRecord& record) override {
        pass([&] { out().frame(record); }, [&] { held_.frame(record); });
    }
    void scale(std::int64_t blocksPerColumn) override {
        pass([&] { out().scale(blocksPerColumn); }, [&] { held_.scale(blocksPerColumn); });
    }
    void column(std::int64_t column, int value) override {
        pass([&] { out().column(column, value); }, [&] { held_.column(column, value); });
    }
    void failure(const mpeg::IoError& error) override {
        pass([&] { out().failure(error); }, [&] { held_.failure(error); });
    }
    void endFile() override {
        pass([&] { out().endFile(); }, [&] { held_.endFile(); });
    }
    void finish() override {}

private:
    Report& out() { return batch_.report_; }

    // Writes straight out once the file's turn has come, else holds the call; a file that holds
    // too much waits for its turn. After a stop what is held is never written.
    template <class Write, class Hold> void pass(Write write, Hold hold) {
        if (!direct_.load()) {
            std::unique_lock lock(mutex_);
            if (!direct_.load()) {
                if (batch_.stop_.stop_requested())
                    return;
                hold();
                if (held_.size() >= HeldCalls)
                    turn_.wait(lock, batch_.stop_.get_token(), [this] { return direct_.load(); });
                return;
            }
        }
        write();
    }

    Batch& batch_;
    const std::size_t number_;
    const NextFile file_;
    std::mutex mutex_;
    std::condition_variable_any turn_;
    std::atomic<bool> direct_{false};
    ReportRecording held_;
};

Batch::Batch(Report& report, Console& console, const FileAnalyzer& analyzer, Settings settings,
             std::stop_source& stop)
    : report_(report)
    , console_(console)
    , analyzer_(analyzer)
    , settings_(settings)
    , stop_(stop) {
    if (settings_.jobs == 0)
        settings_.jobs = 1;
}

Batch::~Batch() = default;

bool Batch::run(FileNames& files) {
    std::vector<std::thread> helpers;
    try {
        for (std::size_t i = 1; i < settings_.jobs; ++i)
            helpers.emplace_back([this, &files] { work(files); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for do the same work, only slower.
    }
    work(files);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure_)
        std::rethrow_exception(failure_);
    // A stop between two files (a list of names cut short, a copy named as it came) leaves the
    // output whole: every file written out was done. One inside a file leaves it as it is.
    if (!stop_.stop_requested() || !cut_)
        report_.finish();
    return allRead_;
}

void Batch::work(FileNames& files) {
    for (;;) {
        Channel* channel = nullptr;
        try {
            channel = next(files);
            if (channel == nullptr)
                return;
            channel->result = analyzer_.analyze(channel->file(),
                                                progressLabel(channel->number(), settings_.count), *channel);
        } catch (...) {
            fail(std::current_exception());
        }
        if (channel == nullptr)
            return;
        try {
            complete(*channel);
        } catch (...) {
            fail(std::current_exception());
        }
    }
}

Batch::Channel* Batch::next(FileNames& files) {
    const std::stop_token stop = stop_.get_token();
    // The threads that want a file queue here, one takes the next name at a time.
    std::unique_lock names(namesMutex_);
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, stop, [this] { return namesEnded_.load() || inFlight_.size() < window(); });
        if (stop.stop_requested() || namesEnded_.load())
            return nullptr;
    }
    std::optional<NextFile> file = files.next();
    std::optional<std::pair<dev_t, ino_t>> identity;
    if (settings_.sameFileInTurn && file && !file->error)
        identity = identityOf(file->name);
    std::unique_lock lock(mutex_);
    if (!file) {
        namesEnded_.store(true);
        room_.notify_all();
        return nullptr;
    }
    auto channel = std::make_unique<Channel>(*this, ++named_, std::move(*file));
    Channel* const added = channel.get();
    added->identity = identity;
    if (inFlight_.empty())
        added->startDirect();
    inFlight_.push_back(std::move(channel));
    names.unlock();
    if (added->identity) {
        // Not before the file ahead of it that is the same file is done: it may replace it.
        sameFile_.wait(lock, stop, [this, added] {
            for (const auto& other : inFlight_) {
                if (other.get() == added)
                    return true;
                if (!other->done && other->identity == added->identity)
                    return false;
            }
            return true;
        });
    }
    return added;
}

void Batch::complete(Channel& channel) {
    std::unique_lock lock(mutex_);
    channel.done = true;
    if (settings_.sameFileInTurn)
        sameFile_.notify_all();
    if (channel.result.result == FileResult::Stopped && inFlight_.front().get() == &channel)
        cut_ = true;
    // One thread writes out at a time, outside the lock: a file done while another thread writes
    // out the files before it is left to that thread. After a stop nothing more is written.
    if (stop_.stop_requested() || writing_ || inFlight_.front().get() != &channel)
        return;
    writing_ = true;
    try {
        writeOut(lock);
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
}

void Batch::writeOut(std::unique_lock<std::mutex>& lock) {
    // The file at the front has been written out, and is done.
    while (inFlight_.front()->done) {
        const FileOutcome outcome = inFlight_.front()->result;
        summary_.add(outcome);
        if (outcome.result != FileResult::Judged)
            allRead_ = false;
        inFlight_.pop_front();
        room_.notify_one();
        if (inFlight_.empty() || stop_.stop_requested())
            return;
        // The next file hands on what it holds and writes on by itself, unless it is done: then
        // it is written out here as well.
        Channel* const following = inFlight_.front().get();
        lock.unlock();
        try {
            following->promote();
        } catch (...) {
            lock.lock();
            throw;
        }
        lock.lock();
    }
}

void Batch::fail(std::exception_ptr failure) {
    {
        const std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = std::move(failure);
    }
    stop_.request_stop();
}

void Batch::writeLine(const std::string& line, bool notice) {
    if (notice && std::exchange(toldNotice_, true))
        return;
    console_.error(line);
}

} // namespace cli
