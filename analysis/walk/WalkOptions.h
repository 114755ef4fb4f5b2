#pragma once

#include "analysis/walk/FileMap.h"

#include <cstddef>
#include <stop_token>
#include <vector>

namespace mpeg {

class WalkListener;

// What a walk is asked for besides the summary it returns; what no one asks for is not computed.
// Set by name: `{.listeners = {&table}, .records = true, .deep = true}`.
struct WalkOptions {
    std::stop_token stop{};
    // Hear every event of the walk (WalkListener.h), besides the summary.
    std::vector<WalkListener*> listeners{};
    // Hand every frame's record, complete, to the listeners. Records need the bit reservoir,
    // which is then followed.
    bool records = false;
    // Follow the Layer III bit reservoir: the StreamInfo's reservoir underflows and mid-stream
    // start.
    bool reservoir = false;
    // The walk is judged (StreamCheck.h, walkFile in check/FileAnalysis.h): it follows the bit
    // reservoir and takes the audio frames' CRC where the LAME tag gives a music CRC (MusicCrc.h).
    bool check = false;
    // Look inside the Layer III frames' main data (DeepCheck.h).
    bool deep = false;
    // With `deep`: the frames carry their requantised spectrum to the listeners
    // (WalkedFrame::spectrum), for a spectrogram: every frame of a stream of minutes, a sample of
    // a longer one (DeepCheck::PictureSample); without, a sample for the bandwidth alone
    // (BandwidthMeter::Stride).
    bool spectra = false;
    // The SHA-256 of the audio frames (AudioDigest.h).
    bool digest = false;
    // With walkFile: the map of the file (FileMap.h), keeping up to `mapRanges` ranges.
    bool map = false;
    std::size_t mapRanges = FileMap::MaxRanges;
    // With walkFile: the first audio frame's header, read again.
    bool firstAudioHeader = false;
};

} // namespace mpeg
