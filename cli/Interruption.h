#pragma once

#include <atomic>
#include <mutex>
#include <stop_token>
#include <thread>

namespace cli {

// Turns SIGINT (Ctrl+C) and SIGTERM into a stop request that the work sees through its stop
// token, so that an interrupted run ends in its own time: the walk or scan ends at its next
// block, the progress line is erased and what has been collected is written out. No code runs in
// a signal handler: a thread of its own waits for the two signals (sigwait), which every other
// thread keeps blocked, and then asks to stop from ordinary code.
//
// A second signal ends the program at once, as if it were not caught: a read or write that waits
// for ever (a pipe whose writer stays silent, a reader that no longer reads) never gets to look
// at the stop request. A signal that was ignored when the program started (a background job of
// a shell script ignores SIGINT) stays ignored.
class Interruption {
public:
    // Blocks the signals in the calling thread and starts the waiting thread: make it in main(),
    // before any other thread, which then inherits the blocked signals.
    Interruption();
    ~Interruption();

    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    std::stop_token token() const { return stop_.get_token(); }

    // The signal that asked to stop, 0 while none did.
    int signal() const { return signal_.load(); }

    // The exit status of a program ended by that signal, as shells report it: 128 plus its
    // number, so 130 for SIGINT and 143 for SIGTERM.
    int exitStatus() const { return 128 + signal(); }

    // While one is held, a second signal does not end the program at once but when the last is
    // let go: a step that must not be left half done (a copy taking a file's name, after the
    // original got its backup name) is done first. Any thread may hold one.
    class Hold {
    public:
        explicit Hold(Interruption& interruption);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Interruption& interruption_;
    };

private:
    void waitForSignals();

    std::stop_source stop_;
    std::atomic<int> signal_{0};
    std::atomic<bool> ending_{false};
    std::mutex holding_;
    int holds_ = 0;    // with holding_
    int deferred_ = 0; // a second signal that came while held, with holding_
    std::thread waiter_;
};

} // namespace cli
