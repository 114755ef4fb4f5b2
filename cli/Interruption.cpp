#include "cli/Interruption.h"

#include <csignal>
#include <pthread.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

sigset_t bothSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

bool ignoredAtStart(int signal) {
    struct sigaction action {};
    return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// Ends the program with `signal` as if it had never been caught: the default action, which for
// both signals ends the process. Called in the waiting thread, or in the thread that lets go of
// the last hold: the signal is unblocked there alone, and raised there.
[[noreturn]] void dieOf(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached: the default action of SIGINT and SIGTERM ends the process.
    ::_exit(128 + signal);
}

} // namespace

Interruption::Interruption() {
    // Blocked even when ignored: a blocked signal stays pending, and the waiting thread takes it
    // and passes over it; the destructor's wake-up call arrives in any case.
    const sigset_t signals = bothSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        waiter_ = std::thread([this] { waitForSignals(); });
    } catch (const std::system_error&) {
        // Without the thread, the signals end the program at once, as in any program.
        ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

Interruption::~Interruption() {
    if (!waiter_.joinable())
        return;
    // A wake-up call: the waiting thread takes its leave when it finds ending_ set after the
    // signal it waits for.
    ending_.store(true);
    ::pthread_kill(waiter_.native_handle(), SIGINT);
    waiter_.join();
}

void Interruption::waitForSignals() {
    const sigset_t signals = bothSignals();
    const bool ignoreInterrupt = ignoredAtStart(SIGINT);
    const bool ignoreTerminate = ignoredAtStart(SIGTERM);
    for (;;) {
        int received = 0;
        if (::sigwait(&signals, &received) != 0)
            continue;
        if (ending_.load())
            return;
        if ((received == SIGINT && ignoreInterrupt) || (received == SIGTERM && ignoreTerminate))
            continue;
        int none = 0;
        if (signal_.compare_exchange_strong(none, received)) {
            stop_.request_stop();
            continue;
        }
        {
            const std::lock_guard lock(holding_);
            if (holds_ > 0) {
                deferred_ = received;
                continue;
            }
        }
        dieOf(received);
    }
}

Interruption::Hold::Hold(Interruption& interruption)
    : interruption_(interruption) {
    const std::lock_guard lock(interruption_.holding_);
    ++interruption_.holds_;
}

Interruption::Hold::~Hold() {
    int deferred = 0;
    {
        const std::lock_guard lock(interruption_.holding_);
        if (--interruption_.holds_ == 0)
            deferred = std::exchange(interruption_.deferred_, 0);
    }
    if (deferred != 0)
        dieOf(deferred);
}

} // namespace cli
