/*
 * Hashes the bytes of a walk's non-info frames on a second thread. frame() copies them into a
 * piece, handOn() trades a full piece for an empty one, digestPieces() hashes the pieces in the
 * order they were queued, and end() queues the rest, joins the thread and stores the digest. Both
 * queues and ending_ are shared under mutex_, and changed_ wakes either side.
 */
#include "analysis/AudioDigest.h"

namespace mpeg {

AudioDigest::AudioDigest(StreamInfo& info)
    : info_(info) {
    filling_.reserve(PieceSize);
    for (std::size_t i = 1; i < Pieces; ++i) {
        empty_.emplace_back();
        empty_.back().reserve(PieceSize);
    }
    digester_ = std::thread([this] { digestPieces(); });
}

AudioDigest::~AudioDigest() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    digester_.join();
}

void AudioDigest::frame(const WalkedFrame& frame) {
    if (frame.info)
        return;
    std::span<const std::uint8_t> bytes = frame.bytes;
    while (!bytes.empty()) {
        // A frame may straddle two pieces: with 262000 of 262144 bytes filled, a 417-byte frame
        // gives 144 bytes here and 273 to the next piece.
        const std::size_t taken = std::min(bytes.size(), PieceSize - filling_.size());
        filling_.insert(filling_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        bytes = bytes.subspan(taken);
        if (filling_.size() == PieceSize)
            handOn();
    }
}

// Gives the piece being filled to the digester and takes an empty one, waiting for it when the
// digester is behind.
void AudioDigest::handOn() {
    std::unique_lock lock(mutex_);
    full_.push_back(std::move(filling_));
    changed_.notify_all();
    changed_.wait(lock, [this] { return !empty_.empty(); });
    filling_ = std::move(empty_.front());
    empty_.pop_front();
    filling_.clear();
}

void AudioDigest::digestPieces() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !full_.empty() || ending_; });
        // ending_ alone does not end the loop: pieces still queued when the end is signalled are
        // digested first.
        if (full_.empty())
            return;
        Piece piece = std::move(full_.front());
        full_.pop_front();
        lock.unlock();
        // Hashed without the lock, so that the walk can queue pieces meanwhile.
        sha_.add(piece);
        lock.lock();
        empty_.push_back(std::move(piece));
        changed_.notify_all();
    }
}

void AudioDigest::end(std::int64_t /*audioEnd*/) {
    {
        const std::lock_guard lock(mutex_);
        full_.push_back(std::move(filling_));
        ending_ = true;
    }
    changed_.notify_all();
    // Only after the join is sha_ complete and no longer used by the other thread.
    digester_.join();
    filling_.clear();
    info_.audioDigest = Sha256::hex(sha_.finish());
    // The destructor finds the digester gone.
    digester_ = std::thread([] {});
}

} // namespace mpeg
