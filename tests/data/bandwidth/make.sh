#!/usr/bin/env bash
# Makes the fixtures of this folder (README.md says what each is for and how its expected values
# were measured). The sources come from bench/bandwidth (midi.py rendered by fluidsynth with
# FluidR3_GM, synth.py, sox, espeak-ng), all seeded: the same files for the same tools. Needs
# lame 3.100, ffmpeg 5.1 (libmp3lame), sox 14.4, fluidsynth 2.3 with fluid-soundfont-gm, espeak-ng
# and python3 with numpy and mido (Debian 12). Prints each fixture's FFT cutoff (cutoff.py).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench="$here/../../../bench/bandwidth"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
lame=(lame --quiet --noreplaygain)

render() { # style seed seconds out
    "$py" "$bench/midi.py" "$1" "$2" "$work/piece.mid" "$3"
    fluidsynth -ni -q -F "$work/raw.wav" -r 44100 -g 0.35 "$font" "$work/piece.mid"
    sox -R "$work/raw.wav" -b 16 "$4" trim 0 "$3"
}

# Two tones 20 dB apart, for the requantised spectrum: 1 kHz at half scale and 8 kHz 20 dB under
# it (sox's sine amplitudes 0.5 and 0.05), steady (long blocks), and switched on and off every
# 0.19 s (their attacks make lame switch to short blocks).
sox -R -n -r 44100 -c 2 -b 16 "$work/tones.wav" synth 1 sine 1000 sine 8000 remix 1v0.5,2v0.05 1v0.5,2v0.05
"$py" - "$work/tones.wav" "$work/bursts.wav" <<'GATE'
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as source:
    params = source.getparams()
    pcm = np.frombuffer(source.readframes(params.nframes), dtype="<i2").reshape(-1, 2)
on = (np.arange(len(pcm)) % int(0.19 * 44100)) < int(0.095 * 44100)
with wave.open(sys.argv[2], "wb") as out:
    out.setparams(params)
    out.writeframes((pcm * on[:, None]).astype("<i2").tobytes())
GATE
"${lame[@]}" -b 128 -m s "$work/tones.wav" "$here/tones_44100_stereo.mp3"
"${lame[@]}" -b 128 -m j "$work/tones.wav" "$here/tones_44100_joint.mp3"
"${lame[@]}" -b 128 -m j "$work/bursts.wav" "$here/bursts_44100_joint.mp3"
sox -R -n -r 22050 -c 1 -b 16 "$work/tones22.wav" synth 1 sine 1000 sine 6000 remix 1v0.5,2v0.05
"${lame[@]}" -b 48 -m m "$work/tones22.wav" "$here/tones_22050_mono.mp3"

# Pink noise switched on and off five times a second, in VBR: LAME uses pre-emphasis, scfsi, short
# blocks and subblock_gain there (its CBR uses scalefac_scale in one granule in fifty, no more).
sox -R -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 3 pinknoise gain -8 tremolo 5 100
"${lame[@]}" -V 5 -m j "$work/noise.wav" "$here/noise_44100_v5.mp3"
"${lame[@]}" -V 5 -m j --resample 22.05 "$work/noise.wav" "$here/noise_22050_v5.mp3"
"$py" "$here/bands.py" "$here/noise_44100_v5.mp3" 16
"$py" "$here/bands.py" "$here/noise_22050_v5.mp3" 10

# The bandwidth and band-limited-source: six seconds each (the finding needs four of loud audio).
render band 3 6 "$work/band.wav"
"${lame[@]}" -b 320 "$work/band.wav" "$here/genuine_320.mp3"
"${lame[@]}" --resample 22.05 -b 64 "$work/band.wav" "$here/genuine_22050_64.mp3"
# A first encoding at 128 kbit/s, decoded, encoded again: by LAME with its tag, by LAME without a
# tag (-t: the encoder is not known), by FFmpeg's libmp3lame (its tag's lowpass is 0), and cut to
# its first two seconds (too little evidence).
"${lame[@]}" -b 128 "$work/band.wav" "$work/first.mp3"
ffmpeg -v error -y -i "$work/first.mp3" -c:a pcm_s16le "$work/first.wav"
"${lame[@]}" -b 256 "$work/first.wav" "$here/transcode_128_256.mp3"
"${lame[@]}" -t -V 0 "$work/first.wav" "$here/transcode_128_v0_untagged.mp3"
ffmpeg -v error -y -i "$work/first.wav" -c:a libmp3lame -b:a 256k "$here/transcode_128_ffmpeg256.mp3"
sox "$work/first.wav" "$work/first2s.wav" trim 0 2
"${lame[@]}" -b 256 "$work/first2s.wav" "$here/transcode_128_256_2s.mp3"
# A brick-wall filtered source: plucks and cymbals through sox's sinc low-pass at 14 kHz.
"$py" "$bench/synth.py" plucks 2 "$work/plucks.wav" 6
sox -R "$work/plucks.wav" "$work/filtered.wav" sinc -14000 gain -1
"${lame[@]}" -V 0 "$work/filtered.wav" "$here/filtered_14000_v0.mp3"
# Naturally dull material: slow strings at 320 kbit/s (LAME stops them at the top scale factor
# band, 16.0 kHz, far under their level), and speech taken from espeak-ng's 22.05 kHz to 44.1 kHz.
render strings 1 6 "$work/strings.wav"
"${lame[@]}" -b 320 "$work/strings.wav" "$here/dull_strings_320.mp3"
espeak-ng -v en -s 150 -w "$work/speech22.wav" \
    "Measure a source before you rely on a property of it. The quick brown fox jumps over the lazy dog."
sox -R "$work/speech22.wav" -r 44100 -c 2 -b 16 "$work/speech.wav" trim 0 6
"${lame[@]}" -b 128 "$work/speech.wav" "$here/speech_128.mp3"

"$py" "$bench/cutoff.py" "$work/first.mp3" "$work/filtered.wav" "$here"/*.mp3
