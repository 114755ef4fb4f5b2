#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace mpeg {

class InputFile;

// Reads runs of a file's bytes, in the order they are handed on, a piece at a time, and gives each
// piece to `take`: a CRC or a digest of the audio frames, taken while a walk goes on or a copy is
// written, without holding either up. The runs are handed on by one thread (the walk's, the
// writer's); adjacent runs are gathered into a few MiB before they are read on a thread of the
// program's ReadPool, so that handing on a frame costs next to nothing.
//
// A small file is not worth a thread: the first InlineBytes of runs are taken in the handing
// thread, from the bytes it holds (the walk's frame) as they are handed on, or read when finish()
// is called. Only what comes after them is read on the pool. `take` is called by one thread at a
// time, in the order of the runs.
class RunReader {
public:
    using Take = std::function<void(std::span<const std::uint8_t>)>;

    static constexpr std::int64_t InlineBytes = std::int64_t{1} << 20;

    RunReader(InputFile& file, Take take);
    // Gives up what is not read yet and waits for the pool's thread, when it is reading.
    ~RunReader();
    RunReader(const RunReader&) = delete;
    RunReader& operator=(const RunReader&) = delete;

    // The bytes from `offset` up to `end` are to be read after those handed on before. `bytes`,
    // where the caller holds them, are those bytes: they may be taken at once instead of read.
    void add(std::int64_t offset, std::int64_t end, std::span<const std::uint8_t> bytes = {});

    // Waits until every run handed on is read, and throws where a read failed (IoError, with
    // IoError::ReadPastEnd where the file ends sooner). False when the reading was given up.
    bool finish();

    // Gives up the runs not read yet, from any thread: a stop request.
    void abandon();

private:
    using Run = std::pair<std::int64_t, std::int64_t>; // offset, end

    // Puts the gathered runs into the queue, and with `toPool` has the pool read them.
    void handOn(bool toPool);
    // Reads the queued runs until none is left; `lock` holds mutex_.
    void drain(std::unique_lock<std::mutex>& lock);

    InputFile& file_;
    Take take_;
    // The handing thread's alone:
    Run gathering_{0, 0};          // the runs not handed on yet
    std::int64_t takenInline_ = 0; // bytes taken in this thread so far
    bool pooled_ = false;          // runs went to the pool: nothing more is taken here
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Run> runs_;              // queued, in order
    std::size_t next_ = 0;               // the first of runs_ not read yet
    bool reading_ = false;               // a thread of the pool reads them
    std::atomic<bool> abandoned_{false}; // set under mutex_, also read between pieces without it
    std::exception_ptr failure_;
};

} // namespace mpeg
