#include "cli/Batch.h"

#include "cli/Console.h"
#include "cli/FileAnalyzer.h"
#include "cli/FileNames.h"
#include "cli/FileOutput.h"
#include "cli/ProgressLine.h"
#include "cli/Report.h"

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

// One file of the run, with a report of its own: what it writes goes straight to the console
// while the file is the one being written out (`direct_`), and is held before that, as text and
// lines in their order, to be written out when its turn comes.
class Batch::Channel final : public FileOutput, public Output {
    // What is held, in its order.
    struct Piece {
        enum Kind { Text, Error, Notice, Flush, Separate } kind;
        std::string text;
        std::string later; // a separator's for every file but the first
    };

public:
    Channel(Batch& batch, std::size_t number, NextFile file)
        : batch_(batch)
        , number_(number)
        , file_(std::move(file))
        , report_(batch.reportFor_(*this)) {}

    const NextFile& file() const { return file_; }
    std::size_t number() const { return number_; }

    // With the batch's mutex held:
    bool done = false;
    FileOutcome result{FileResult::Stopped};
    std::optional<std::pair<dev_t, ino_t>> identity;

    // Writes out what is held and writes straight on from here.
    void promote() {
        const std::lock_guard lock(mutex_);
        for (const Piece& piece : held_) {
            switch (piece.kind) {
            case Piece::Text:
                batch_.console_.write(piece.text);
                break;
            case Piece::Error:
                batch_.writeLine(piece.text, false);
                break;
            case Piece::Notice:
                batch_.writeLine(piece.text, true);
                break;
            case Piece::Flush:
                batch_.console_.flush();
                break;
            case Piece::Separate:
                batch_.console_.separate(piece.text, piece.later);
                break;
            }
        }
        held_.clear();
        heldBytes_ = 0;
        direct_.store(true);
        turn_.notify_all();
    }
    // The first file of the run writes straight out from its start.
    void startDirect() { direct_.store(true); }

    Report& report() override { return *report_; }
    // A line of the file's on standard error, in its place: FileOutput's and Output's alike.
    void error(std::string_view line) override {
        hold([&] { batch_.writeLine(std::string(line), false); }, [&] { add(Piece::Error, line); });
    }
    void notice(std::string_view line) override {
        hold([&] { batch_.writeLine(std::string(line), true); }, [&] { add(Piece::Notice, line); });
    }
    ProgressLine& progressLine() override { return *this; }
    bool awaitTurn() override {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, batch_.stop_.get_token(), [this] { return direct_.load(); });
        return direct_.load();
    }

    void write(std::string_view text) override {
        hold([&] { batch_.console_.write(text); }, [&] { add(Piece::Text, text); });
    }
    void flush() override {
        hold([&] { batch_.console_.flush(); }, [&] { add(Piece::Flush, {}); });
    }
    void separate(std::string_view first, std::string_view later) override {
        hold([&] { batch_.console_.separate(first, later); },
             [&] {
                 held_.push_back({Piece::Separate, std::string(first), std::string(later)});
             });
    }
    // Asked by a run's finish() only, which a file's report never gets.
    bool separated() const override { return batch_.console_.separated(); }

    // A file's progress is drawn only while it is the one written out.
    void progress(std::string_view text) override {
        if (direct_.load())
            batch_.console_.progress(text);
    }
    void clearProgress() override {
        if (direct_.load())
            batch_.console_.clearProgress();
    }

private:
    // Adds to what is held; text to the text before it.
    void add(Piece::Kind kind, std::string_view text) {
        heldBytes_ += text.size();
        if (kind == Piece::Text && !held_.empty() && held_.back().kind == Piece::Text) {
            held_.back().text.append(text);
            return;
        }
        held_.push_back({kind, std::string(text), {}});
    }

    // Writes straight out once the file's turn has come, else holds what it writes; a file that
    // holds much waits for its turn. After a stop what is held is never written.
    template <class Write, class Hold> void hold(Write write, Hold keep) {
        if (!direct_.load()) {
            std::unique_lock lock(mutex_);
            if (!direct_.load()) {
                if (batch_.stop_.stop_requested())
                    return;
                keep();
                if (heldBytes_ >= HeldBytes)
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
    std::vector<Piece> held_;
    std::size_t heldBytes_ = 0;
    // Made last: it writes into this output from its first call on.
    std::unique_ptr<Report> report_;
};

Batch::Batch(ReportFor reportFor, Console& console, const FileAnalyzer& analyzer, Settings settings,
             std::stop_source& stop)
    : reportFor_(std::move(reportFor))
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
        reportFor_(console_)->finish();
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
