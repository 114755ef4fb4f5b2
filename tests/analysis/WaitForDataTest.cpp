// Reading a pipe whose writer has sent nothing yet, for a caller that must not stand still: the
// read waits in slices and calls the caller's WaitForData between them, which may give up. A
// regular file never waits, and a pipe without a writer still reads as empty.

#include "analysis/form/BlockScan.h"
#include "analysis/format/FrameHeader.h"
#include "analysis/io/InputFile.h"
#include "analysis/walk/StreamProbe.h"
#include "tests/analysis/ScanRecorder.h"
#include "tests/support/TempFolder.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace mpeg;

namespace {

constexpr std::array<std::uint8_t, 4> GoodHeader{0xFF, 0xFB, 0x90, 0x64};

// A named pipe with a writing end held by the test, which sends nothing until told. Opened for
// reading too, so that opening it waits for no reader. Should a read block all the same, a
// watchdog ends the pipe after 10 s, and the test fails on watchdogFired() instead of hanging.
class SilentPipe {
public:
    explicit SilentPipe(const std::string& name)
        : name_(name) {
        EXPECT_EQ(::mkfifo(name.c_str(), 0600), 0);
        descriptor_ = ::open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(descriptor_, 0);
        watchdog_ = std::jthread([this](const std::stop_token& stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            wake.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; });
            if (!stop.stop_requested()) {
                fired_ = true;
                close();
            }
        });
    }
    ~SilentPipe() {
        watchdog_.request_stop();
        watchdog_.join();
        close();
    }
    SilentPipe(const SilentPipe&) = delete;
    SilentPipe& operator=(const SilentPipe&) = delete;

    const std::string& name() const { return name_; }
    void send(std::span<const std::uint8_t> bytes) {
        EXPECT_EQ(::write(descriptor_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The writer goes: once the pipe is empty, its reader sees the end.
    void close() {
        if (const int descriptor = descriptor_.exchange(-1); descriptor >= 0)
            ::close(descriptor);
    }
    bool watchdogFired() const { return fired_; }

private:
    std::string name_;
    std::atomic<int> descriptor_ = -1;
    std::atomic<bool> fired_ = false;
    std::jthread watchdog_;
};

std::vector<std::uint8_t> blocks(std::size_t count) {
    // Bytes 414 and 415 of every block are filler, byte 413 is not: a run of 4.
    std::vector<std::uint8_t> bytes(count * BlockSize, 0x41);
    for (std::size_t block = 0; block < count; ++block)
        bytes[block * BlockSize + 414] = bytes[block * BlockSize + 415] = 0x00;
    return bytes;
}

class WaitForDataTest : public ::testing::Test {
protected:
    TempFolder folder;
    int waits = 0;
};

TEST_F(WaitForDataTest, RegularFileNeverWaits) {
    const std::vector<std::uint8_t> content = blocks(3);
    InputFile file(folder.write("a.mp3", content), [this] {
        ++waits;
        return false;
    });
    std::vector<std::uint8_t> read(content.size() + 10);
    EXPECT_EQ(file.read(read.data(), read.size()), content.size());
    read.resize(content.size());
    EXPECT_EQ(read, content);
    EXPECT_EQ(waits, 0);
}

TEST_F(WaitForDataTest, PipeWithoutWriterReadsAsEmpty) {
    const std::string name = folder / "pipe";
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    InputFile file(name, [this] {
        ++waits;
        return true;
    });
    std::array<std::uint8_t, 4> bytes{};
    EXPECT_EQ(file.read(bytes.data(), bytes.size()), 0u);
    EXPECT_EQ(waits, 0);
}

TEST_F(WaitForDataTest, GivingUpAbandonsRead) {
    SilentPipe pipe(folder / "pipe");
    EXPECT_THROW(readHeaderFile(pipe.name(), [this] { return ++waits < 3; }), ReadAbandoned);
    EXPECT_EQ(waits, 3);
    EXPECT_FALSE(pipe.watchdogFired());
}

// The bytes come in two pieces, each after a few waits; the read returns once all four are
// there.
TEST_F(WaitForDataTest, DataThatComeWhileWaitingAreRead) {
    SilentPipe pipe(folder / "pipe");
    const HeaderBytes bytes = readHeaderFile(pipe.name(), [this, &pipe] {
        ++waits;
        if (waits == 3)
            pipe.send(std::span(GoodHeader).first(1));
        if (waits == 6)
            pipe.send(std::span(GoodHeader).subspan(1));
        return true;
    });
    EXPECT_EQ(bytes, GoodHeader);
    EXPECT_EQ(waits, 6);
    EXPECT_FALSE(pipe.watchdogFired());
}

TEST_F(WaitForDataTest, ScanServesCallerWhileWaiting) {
    SilentPipe pipe(folder / "pipe");
    ScanRecorder recorder;
    recorder.logYields = false;
    mpeg::ScanCallbacks callbacks = recorder.callbacks();
    callbacks.whileWaiting = [this, &pipe] {
        if (++waits == 5) {
            pipe.send(blocks(2));
            pipe.close();
        }
    };
    ScanBlocks(pipe.name(), 460, callbacks);
    EXPECT_EQ(recorder.ownLog, (std::vector<std::string>{"scale 0", "column 0: 4", "column 1: 4"}));
    EXPECT_EQ(waits, 5);
    EXPECT_FALSE(pipe.watchdogFired());
}

TEST_F(WaitForDataTest, StopEndsScanWhileWaiting) {
    SilentPipe pipe(folder / "pipe");
    pipe.send(blocks(1));
    std::stop_source stop;
    ScanRecorder recorder;
    recorder.logYields = false;
    mpeg::ScanCallbacks callbacks = recorder.callbacks();
    callbacks.whileWaiting = [this, &stop] {
        if (++waits == 4)
            stop.request_stop();
    };
    ScanBlocks(pipe.name(), 460, callbacks, stop.get_token());
    EXPECT_EQ(recorder.ownLog, (std::vector<std::string>{"scale 0", "column 0: 4"}));
    EXPECT_EQ(waits, 4);
    EXPECT_FALSE(pipe.watchdogFired());
}

// The prober has no callback: a stop from another thread ends its wait.
TEST_F(WaitForDataTest, StopEndsProbeWhileWaiting) {
    SilentPipe pipe(folder / "pipe");
    pipe.send(GoodHeader);
    std::stop_source stop;
    const std::jthread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    const StreamInfo info = probeStream(pipe.name(), {.stop = stop.get_token()});
    EXPECT_FALSE(info.firstFrameOffset);
    EXPECT_EQ(info.frames, 0);
    EXPECT_FALSE(pipe.watchdogFired());
}

} // namespace
