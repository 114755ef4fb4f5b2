#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

namespace mpeg {

class InputFile;

// Reads runs of a file's bytes on a thread of its own, in the order they are handed on, a piece at
// a time, and gives each piece to `take` there: a CRC or a digest of the audio frames, taken while
// a walk goes on or a copy is written, without holding either up. The runs are handed on by one
// thread (the walk's, the writer's); adjacent runs are gathered into a few MiB before the reader
// hears of them, so that handing on a frame costs next to nothing.
class RunReader {
public:
    using Take = std::function<void(std::span<const std::uint8_t>)>;

    RunReader(InputFile& file, Take take);
    // Gives up what is not read yet and waits for the thread.
    ~RunReader();
    RunReader(const RunReader&) = delete;
    RunReader& operator=(const RunReader&) = delete;

    // The bytes from `offset` up to `end` are to be read after those handed on before.
    void add(std::int64_t offset, std::int64_t end);

    // Waits until every run handed on is read, and throws where a read failed (IoError, with
    // IoError::ReadPastEnd where the file ends sooner). False when the reading was given up.
    bool finish();

    // Gives up the runs not read yet, from any thread: a stop request.
    void abandon();

private:
    using Run = std::pair<std::int64_t, std::int64_t>; // offset, end

    void handOn();
    void read();

    InputFile& file_;
    Take take_;
    Run gathering_{0, 0}; // the runs not handed on yet: the handing thread's alone
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Run> runs_;
    bool closed_ = false;
    std::atomic<bool> abandoned_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace mpeg
