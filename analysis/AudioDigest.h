#pragma once

#include "analysis/Sha256.h"
#include "analysis/StreamInfo.h"
#include "analysis/WalkListener.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace mpeg {

// SHA-256 of a stream's audio: the bytes of every audio frame of the walk, in file order; not the
// info frame's (its counts change when the stream is mended), not the tags', not what lies
// between frames. Two files with the same digest hold the same audio frames, whatever their tags.
// A listener of the walk that puts it into the StreamInfo at the walk's end.
//
// The walk gathers the frames, a few hundred bytes each, into pieces; a thread of its own digests
// the pieces while the walk goes on, so that the digest costs the walk little more than copying the
// bytes, and the whole about what the digest alone takes.
class AudioDigest : public WalkListener {
public:
    explicit AudioDigest(StreamInfo& info);
    ~AudioDigest() override;
    AudioDigest(const AudioDigest&) = delete;
    AudioDigest& operator=(const AudioDigest&) = delete;

    void frame(const WalkedFrame& frame) override;
    void end(std::int64_t audioEnd) override;

private:
    static constexpr std::size_t PieceSize = std::size_t{256} << 10;
    static constexpr std::size_t Pieces = 4;
    using Piece = std::vector<std::uint8_t>;

    void handOn();
    void digestPieces();

    StreamInfo& info_;
    Sha256 sha_;
    Piece filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> full_;  // to digest, in order
    std::deque<Piece> empty_; // digested, to fill again
    bool ending_ = false;
    std::thread digester_;
};

} // namespace mpeg
