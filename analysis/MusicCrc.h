#pragma once

#include "analysis/StreamInfo.h"
#include "analysis/WalkListener.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace mpeg {

class InputFile;

// Takes the CRC-16/ARC of the audio frames' bytes, as LAME and FFmpeg do for the music CRC of
// their tag, when the walk's info frame carries a LAME tag that gives one (its music length is
// not 0): the check compares the two where the tag's own CRC vouches for it (StreamInfo::musicCrc),
// a repair also where it does not yet. The encoders take it over every byte of every audio frame
// after the info frame; bytes between frames that the walk skips are not theirs, and a frame cut
// short at the end is not whole.
//
// The walk only tells where the frames stand; a thread of its own reads their bytes from the file
// a piece behind the walk and takes the CRC meanwhile, so that the check costs hardly more than
// the walk where a second processor is free.
class MusicCrc : public WalkListener {
public:
    MusicCrc(StreamInfo& info, InputFile& file);
    ~MusicCrc() override;
    MusicCrc(const MusicCrc&) = delete;
    MusicCrc& operator=(const MusicCrc&) = delete;

    void frame(const WalkedFrame& frame) override;
    // Waits for the CRC of the last frames; a read that failed on the thread fails here.
    void end(std::int64_t audioEnd) override;

private:
    // How many bytes of frames are handed to the thread at once.
    static constexpr std::int64_t Handed = std::int64_t{4} << 20;
    using Span = std::pair<std::int64_t, std::int64_t>; // offset, end

    void handOn();
    void takeCrc();
    void stopThread();

    StreamInfo& info_;
    InputFile& file_;
    bool wanted_ = false;
    Span run_{0, 0}; // the frames since the last handed, one after another
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Span> spans_;
    bool ending_ = false;
    std::uint16_t crc_ = 0;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace mpeg
