/*
 * Keeps a child program running behind two pipes, so that a test can write input, read output and
 * send signals in turn. Output that has been read but not yet handed out waits in pending_, which
 * readLine, discard and finish use up before they read the pipe again, so no byte is lost or
 * reordered between them. finish ends the input, drains the output and collects the exit status;
 * the destructor kills and reaps a child that was not finished. A descriptor or process id of -1
 * means there is none to close or kill.
 */
#include "tests/cli/RunningProgram.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& workingFolder) {
    // A program that ends before it has read all its input must not end the test as well.
    std::signal(SIGPIPE, SIG_IGN);

    errorPath_ = (std::filesystem::temp_directory_path() / "mpegheader-cli-err-XXXXXX").string();
    const int error = ::mkstemp(errorPath_.data());
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // O_CLOEXEC closes the child's copies of the pipe ends at exec, while those made by dup2 stay
    // open. If the program kept the writing end of its own input, it would never see that input
    // end.
    if (error < 0 || ::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the pipes");

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    child_ = ::fork();
    if (child_ < 0)
        throw std::runtime_error("fork failed");
    if (child_ == 0) {
        // Only async-signal-safe calls from here to exec. The signals that tests send act as
        // they would in a shell's foreground job, also when the tests run where they are ignored
        // (a background job ignores SIGINT).
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        if (::dup2(input[0], STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0 ||
            ::dup2(error, STDERR_FILENO) < 0 || ::chdir(workingFolder.c_str()) != 0)
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    ::close(error);
    input_ = input[1];
    output_ = output[0];
}

RunningProgram::~RunningProgram() {
    closeInput();
    if (output_ >= 0)
        ::close(output_);
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::unlink(errorPath_.c_str());
}

void RunningProgram::write(const std::string& text) {
    std::size_t done = 0;
    // A write may take only part of the text or be interrupted by a signal, so the loop goes on
    // from `done`. It blocks while the pipe is full and the program does not read.
    while (done < text.size()) {
        const ssize_t written = ::write(input_, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw std::runtime_error("cannot write to the program");
        done += static_cast<std::size_t>(written);
    }
}

std::string RunningProgram::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // One read can bring several lines, so pending_ is searched before each read. From "a\nb"
        // this returns "a\n" and keeps "b" for the next call.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end + 1);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        // poll takes a negative time as no limit at all, so a deadline that has passed must be
        // caught before the call.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        char piece[4096];
        const ssize_t got = ::read(output_, piece, sizeof piece);
        if (got <= 0)
            break;
        pending_.append(piece, static_cast<std::size_t>(got));
    }
    // Hands over the unfinished line and empties pending_; with nothing pending the result is an
    // empty string.
    return std::exchange(pending_, {});
}

std::size_t RunningProgram::discard(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Bytes already read count first: with 10 pending and a `count` of 4, 4 are dropped, 6 stay
    // and the pipe is not touched.
    std::size_t got = std::min(count, pending_.size());
    pending_.erase(0, got);
    std::vector<char> piece(std::size_t{1} << 16);
    while (got < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        // Never asks for more than is still to be dropped, so the output after `count` bytes stays
        // in the pipe for the next reader.
        const ssize_t read = ::read(output_, piece.data(), std::min(piece.size(), count - got));
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return got;
}

// The ignored SIGPIPE is inherited through exec, so unless the program changes that, its writes
// then fail with EPIPE instead of ending it.
void RunningProgram::closeOutput() {
    if (output_ >= 0)
        ::close(output_);
    output_ = -1;
}

void RunningProgram::signal(int signal) const {
    ::kill(child_, signal);
}

ProgramResult RunningProgram::finish(std::chrono::milliseconds timeout) {
    // A program that reads until its input ends would otherwise never finish.
    closeInput();
    const bool limited = timeout.count() != 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto left = [deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                     std::chrono::steady_clock::now());
    };
    ProgramResult result;
    result.out = std::exchange(pending_, {});
    char piece[4096];
    // The output is drained before the wait, because a program blocked on a full pipe could not
    // end. After closeOutput there is nothing to read and the loop is skipped.
    while (output_ >= 0) {
        pollfd ready{output_, POLLIN, 0};
        if (limited && (left().count() <= 0 || ::poll(&ready, 1, static_cast<int>(left().count())) <= 0))
            break;
        const ssize_t got = ::read(output_, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.out.append(piece, static_cast<std::size_t>(got));
    }
    // To waitForExit zero means no limit, so a time that has just run out is raised to 1 ms; the
    // child is then killed soon instead of being waited for without end.
    result.exitStatus = waitForExit(child_, limited ? std::max(left(), std::chrono::milliseconds(1))
                                                    : std::chrono::milliseconds(0));
    // The child has been reaped and its id may be given to another process, so the destructor must
    // not kill it.
    child_ = -1;
    std::ifstream err(errorPath_, std::ios::binary);
    std::ostringstream text;
    text << err.rdbuf();
    result.err = text.str();
    return result;
}

void RunningProgram::closeInput() {
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

// Works only before finish, which sets child_ to -1 and so leaves no such folder under /proc. The
// value stands in kB: 2048 gives 2097152 bytes.
std::int64_t RunningProgram::peakMemory() const {
    std::ifstream status("/proc/" + std::to_string(child_) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            std::int64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        // Skips the rest of the line, so that the next word read is a key again.
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return -1;
}
