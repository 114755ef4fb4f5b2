/*
 * Runs a program to its end and collects what it wrote, with temporary files as its standard
 * streams. The parent opens the files and builds the argument list, then forks; the child sets up
 * descriptors, folder and rights and turns into the program. Meanwhile the parent waits in
 * waitForExit, and only then reads the files back by their paths. A child that fails before the
 * program starts ends with status 127.
 */
#include "tests/cli/RunProgram.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The user and group "nobody" of Debian.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file in the system's temporary folder, removed again when the object goes.
class TemporaryFile {
public:
    TemporaryFile() {
        path_ = (std::filesystem::temp_directory_path() / "mpegheader-cli-test-XXXXXX").string();
        // mkstemp replaces the X's in path_ in place, so path_ holds the real name from here on.
        descriptor_ = ::mkstemp(path_.data());
        if (descriptor_ < 0)
            throw std::runtime_error("mkstemp failed");
    }
    ~TemporaryFile() {
        ::close(descriptor_);
        ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return descriptor_; }
    const std::string& path() const { return path_; }

    void write(const std::string& text) const {
        // The child's standard input shares this descriptor's file offset. Without the seek back
        // to 0 the program would start at the end of the text and read nothing.
        if (::write(descriptor_, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            ::lseek(descriptor_, 0, SEEK_SET) != 0)
            throw std::runtime_error("cannot write " + path_);
    }

private:
    std::string path_;
    int descriptor_ = -1;
};

} // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, const RunOptions& options) {
    // Files rather than pipes: the child can write any amount without waiting for a reader.
    TemporaryFile in;
    TemporaryFile out;
    TemporaryFile err;
    in.write(options.standardInput);
    const bool dropRoot = options.asOrdinaryUser && ::geteuid() == 0;

    // Built before the fork because allocating memory is not async-signal-safe. The pointers lead
    // into `program` and `arguments`, which outlive the call to execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int outDescriptor = out.descriptor();
    if (!options.outputFile.empty()) {
        // Without O_CREAT or O_TRUNC the file must exist already and keeps its old content beyond
        // what is written over.
        outDescriptor = ::open(options.outputFile.c_str(), O_WRONLY | O_CLOEXEC);
        if (outDescriptor < 0)
            throw std::runtime_error("cannot open " + options.outputFile);
    }

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        if (::dup2(in.descriptor(), STDIN_FILENO) < 0 || ::dup2(outDescriptor, STDOUT_FILENO) < 0 ||
            ::dup2(err.descriptor(), STDERR_FILENO) < 0 || ::chdir(workingFolder.c_str()) != 0)
            ::_exit(127);
        // The order matters: setgroups and setgid need root's rights, which setuid gives up. The
        // descriptors and the working folder are already in place by then, so "nobody" needs no
        // rights to open them.
        if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0))
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }

    if (outDescriptor != out.descriptor())
        ::close(outDescriptor);
    ProgramResult result;
    result.exitStatus = waitForExit(child, options.timeout);
    result.out = readAll(out.path());
    result.err = readAll(err.path());
    return result;
}

int waitForExit(pid_t child, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // A timeout of zero blocks here until the child ends, so `ended` is never 0 and the
        // deadline is not looked at. Otherwise the call returns at once and the loop asks again
        // every 10 ms.
        const pid_t ended = ::waitpid(child, &status, timeout.count() == 0 ? 0 : WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            // The killed child must still be waited for, or it would stay behind as a zombie.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ordinaryUserAvailable() {
    if (::geteuid() != 0)
        return true;
    // Try in a child, so that the tests keep their rights.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    // The exit status carries the answer back, 0 for yes. _exit skips the exit handlers and stream
    // buffers copied from the test process.
    if (child == 0)
        ::_exit(::setgid(NoGroup) == 0 && ::setuid(Nobody) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
