#pragma once

#include "analysis/walk/StreamInfo.h"

#include <optional>
#include <string_view>

namespace mpeg {

// The lowpass the encoder of a Layer III stream used: what its LAME tag says, or else what LAME
// chooses for the stream's bitrate.
struct EncoderLowpass {
    enum class Source : std::uint8_t { LameTag, Bitrate };
    int hz = 0;
    Source source = Source::LameTag;
};

// "lame-tag", "bitrate".
std::string_view lowpassSourceText(EncoderLowpass::Source source);

// The tag's lowpass where it gives one (FFmpeg writes 0: none); else LAME's choice for the mean
// bitrate (per channel pair: a mono stream counts twice its bitrate), at most half the sampling
// rate. Nothing for a stream that is not Layer III or has no bitrate (free format).
std::optional<EncoderLowpass> encoderLowpass(const StreamInfo& info);

// The highest frequency an encoder of the stream's kind codes: the lowpass, and in MPEG 2 and 2.5
// at most the start of the top scale factor band, which LAME never codes there (its genuine files
// stop at 7.25, 9.99 and 11.25 kHz at 16, 22.05 and 24 kHz, 9 to 10 % under the lowpass its tag
// gives).
int codedCeilingHz(const StreamInfo& info, const EncoderLowpass& lowpass);

} // namespace mpeg
