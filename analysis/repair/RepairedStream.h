#pragma once

#include "analysis/repair/RepairSurvey.h"
#include "analysis/tags/InfoFrameWriter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mpeg {

// The repaired stream as the copy will hold it: where its first frame begins, where its audio
// frames stand, and from that its byte count and its seek table.
struct RepairedStream {
    std::int64_t frames = 0;
    std::int64_t start = 0;      // the info frame's first byte, or the first audio frame's
    std::int64_t audioStart = 0; // the first audio frame's first byte
    std::int64_t framesEnd = 0;  // the last audio frame's end
    // Where marked frames begin in the copy (RepairSurvey::frameMarks), by frame number, in order.
    std::vector<RepairSurvey::FrameMark> marks;

    std::int64_t bytes() const { return framesEnd - start; }
    std::int64_t audioBytes() const { return framesEnd - audioStart; }

    // How far the seek table allows an entry to stray from the frame its percent falls on, in
    // frames: encoders sample the stream (LAME keeps a position every few frames, FFmpeg too) and
    // round, which puts an entry a frame or two and a fraction of a percent off.
    std::int64_t slack() const { return 2 + frames / 64; }

    // The frame that percent `i` of the playing time falls on.
    std::int64_t frameAtPercent(int i) const { return static_cast<std::int64_t>(i) * frames / 100; }

    // Where frame k begins in the copy (the end of the last for k = frames): at its mark, or
    // between the marks around it in proportion. Marks are at most a tenth of a percent of the
    // frames apart, and within that the frames of a stream are near enough of a length.
    std::int64_t startOf(std::int64_t k) const;

    // The seek table's entry for the end of frame k, as LAME and FFmpeg take it: the audio bytes
    // up to there in 256ths of all of them, at most 255.
    int entryAt(std::int64_t k) const;

    SeekTable seekTable() const;

    // Whether a stored seek table points where this stream's frames are, within slack().
    bool agrees(std::span<const std::uint8_t> toc) const;
};

} // namespace mpeg
