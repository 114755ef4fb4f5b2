#!/usr/bin/env bash
# Makes the bandwidth corpus: sources made here, their genuine encodes, brick-wall filtered
# sources and their encodes, and transcodes through a first lossy encoding, each file measured by
# an FFT (cutoff.py). Deterministic: the same files for the same tools (every generator seeded).
#
#   bench/bandwidth/make-corpus.sh OUT [SECONDS] [JOBS]
#
# OUT gets sources/ (the 16-bit 44.1 kHz stereo WAV sources), files/CLASS/SETTING/NAME.mp3 and
# cutoffs.tsv: one line per file, class, setting, name, the FFT cutoff of what the file was made
# from (the source; for a transcode its first encoding, decoded) and that of the file itself,
# decoded. SECONDS (default 15) is each source's length, JOBS (default 6) the encodes at once.
# Needs sox, fluidsynth with fluid-soundfont-gm, espeak-ng, lame, twolame, ffmpeg (libmp3lame,
# libshine, aac, libvorbis, libopus) and python3 with numpy and mido (Debian's python3-numpy,
# python3-mido). bench/bandwidth/table.sh prints the classification table over it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:?output folder}"
seconds="${2:-15}"
jobs="${3:-6}"
py=/usr/bin/python3
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
mkdir -p "$out/sources/wide" "$out/sources/dull" "$out/sources/filtered" "$out/first" "$out/files"
src="$out/sources"

render() { # style seed out
    local mid
    mid="$(mktemp --suffix=.mid)"
    "$py" "$here/midi.py" "$1" "$2" "$mid" "$seconds"
    fluidsynth -ni -q -F "$3.raw.wav" -r 44100 -g 0.35 "$font" "$mid"
    sox -R "$3.raw.wav" -b 16 "$3" trim 0 "$seconds"
    rm -f "$mid" "$3.raw.wav"
}

# Wideband sources: fluidsynth renders with drums, sox noise with envelopes, numpy plucks,
# cymbals, chirps and mixtures (synth.py).
for seed in 1 2 3 4 5; do render band "$seed" "$src/wide/band$seed.wav"; done
for seed in 1 2; do render drums "$seed" "$src/wide/drums$seed.wav"; done
sox -R -n -r 44100 -c 2 -b 16 "$src/wide/pinktrem.wav" synth "$seconds" pinknoise tremolo 1.7 85 gain -6
sox -R -n -r 44100 -c 2 -b 16 "$src/wide/whitebrown.wav" synth "$seconds" whitenoise synth brownnoise mix \
    tremolo 0.6 70 gain -8
for kind in plucks chirps mixture; do "$py" "$here/synth.py" "$kind" 1 "$src/wide/$kind.wav" "$seconds"; done

# Naturally dull sources: soft piano, slow strings, a bass line, speech (espeak-ng writes 22.05 kHz,
# taken to 44.1 kHz as an editor would), low sine chords.
for seed in 1 2; do
    render piano "$seed" "$src/dull/piano$seed.wav"
    render strings "$seed" "$src/dull/strings$seed.wav"
    render bass "$seed" "$src/dull/bass$seed.wav"
done
speech="Measure a source before you rely on a property of it. The quick brown fox jumps over the lazy dog, \
and the five boxing wizards jump quickly. A checker must not lie either way."
for voice in en en-us+f3; do
    espeak-ng -v "$voice" -s 150 -w "$src/dull/speech.raw.wav" "$speech $speech"
    sox -R "$src/dull/speech.raw.wav" -r 44100 -c 2 -b 16 "$src/dull/speech-${voice//[+]/-}.wav" trim 0 "$seconds"
    rm "$src/dull/speech.raw.wav"
done
sox -R -n -r 44100 -c 2 -b 16 "$src/dull/lowsines.wav" synth "$seconds" sine 110 sine 165 tremolo 0.5 60 gain -6

# Brick-wall filtered sources: each wideband source through one sinc low-pass.
cutoffs=(11000 12500 14000 15000 16000 17000)
i=0
for wav in "$src"/wide/*.wav; do
    hz=${cutoffs[$((i % ${#cutoffs[@]}))]}
    i=$((i + 1))
    sox -R "$wav" "$src/filtered/$(basename "$wav" .wav)-sinc$hz.wav" sinc -"$hz" gain -1
done

# One encode: class setting name source how...; `how` is an encoder and its arguments, with IN and
# OUT for the files. Written as lines for xargs.
jobs_file="$out/jobs.txt"
lame_job() { # class setting name source lame-args...
    local class=$1 setting=$2 name=$3 source=$4
    shift 4
    echo "$class|$setting|$name|$source|lame --quiet --noreplaygain $* IN OUT" >>"$jobs_file"
}
ffmpeg_job() {
    local class=$1 setting=$2 name=$3 source=$4
    shift 4
    echo "$class|$setting|$name|$source|ffmpeg -v error -i IN $* OUT" >>"$jobs_file"
}
: >"$jobs_file"

genuine_settings=(
    "cbr128|-b 128" "cbr160|-b 160" "cbr192|-b 192" "cbr256|-b 256" "cbr320|-b 320"
    "v0|-V 0" "v2|-V 2" "v4|-V 4" "v5|-V 5" "v7|-V 7" "v9|-V 9" "abr192|--abr 192"
    "mono128|-m m -b 128" "mono320|-m m -b 320" "stereo320|-m s -b 320" "joint256|-m j -b 256"
    "48k-cbr320|--resample 48 -b 320" "48k-v0|--resample 48 -V 0" "32k-cbr256|--resample 32 -b 256"
    "24k-cbr96|--resample 24 -b 96" "22k-cbr64|--resample 22.05 -b 64" "22k-v5|--resample 22.05 -V 5"
    "16k-cbr48|--resample 16 -b 48"
)
ffmpeg_settings=("ffmpeg-cbr320|-c:a libmp3lame -b:a 320k" "ffmpeg-q0|-c:a libmp3lame -q:a 0"
    "ffmpeg-cbr128|-c:a libmp3lame -b:a 128k" "shine320|-c:a libshine -b:a 320k"
    "shine128|-c:a libshine -b:a 128k")
for class in wide dull; do
    for wav in "$src/$class"/*.wav; do
        name="$(basename "$wav" .wav)"
        for entry in "${genuine_settings[@]}"; do
            lame_job "genuine-$class" "${entry%%|*}" "$name" "$wav" "${entry#*|}"
        done
        for entry in "${ffmpeg_settings[@]}"; do
            ffmpeg_job "genuine-$class" "${entry%%|*}" "$name" "$wav" "${entry#*|}"
        done
    done
done
for wav in "$src"/filtered/*.wav; do
    name="$(basename "$wav" .wav)"
    for entry in "cbr320|-b 320" "cbr256|-b 256" "v0|-V 0" "48k-cbr320|--resample 48 -b 320"; do
        lame_job filtered "${entry%%|*}" "$name" "$wav" "${entry#*|}"
    done
    ffmpeg_job filtered ffmpeg-cbr320 "$name" "$wav" -c:a libmp3lame -b:a 320k
done

# First lossy encodings of each wideband source, decoded to 16-bit 44.1 kHz stereo (resampled back
# where the encoder resampled: lame below 112 kbit/s and at V7 writes 32 kHz, Opus decodes at
# 48 kHz), then encoded again.
first_settings=(
    "lame96|lame --quiet -b 96 IN OUT.mp3" "lame128|lame --quiet -b 128 IN OUT.mp3"
    "lame160|lame --quiet -b 160 IN OUT.mp3" "lame192|lame --quiet -b 192 IN OUT.mp3"
    "lameV5|lame --quiet -V 5 IN OUT.mp3" "lameV6|lame --quiet -V 6 IN OUT.mp3"
    "lameV7|lame --quiet -V 7 IN OUT.mp3"
    "aac128|ffmpeg -v error -i IN -c:a aac -b:a 128k OUT.m4a"
    "vorbisq3|ffmpeg -v error -i IN -c:a libvorbis -q:a 3 OUT.ogg"
    "opus96|ffmpeg -v error -i IN -c:a libopus -b:a 96k OUT.opus"
    "twolame192|twolame --quiet -b 192 IN OUT.mp2"
)
firsts="$out/firsts.txt"
: >"$firsts"
for wav in "$src"/wide/*.wav; do
    name="$(basename "$wav" .wav)"
    for entry in "${first_settings[@]}"; do
        echo "$name|${entry%%|*}|$wav|${entry#*|}" >>"$firsts"
    done
done
make_first() { # name|first|source|command
    IFS='|' read -r name first source command <<<"$1"
    local base="$out/first/$name-$first"
    local cmd="${command//IN/$source}"
    cmd="${cmd//OUT/$base}"
    eval "$cmd"
    local encoded
    encoded="$(ls "$base".*)"
    # Decoded at the encoding's own rate, then taken to 44.1 kHz by sox's band-limited resampler
    # (ffmpeg's default one leaves images above the old band's edge, 50 dB down).
    ffmpeg -v error -y -i "$encoded" -ac 2 -c:a pcm_s16le "$base.native.wav"
    sox -R "$base.native.wav" -b 16 "$base.decoded.wav" rate -v 44100
    rm "$base.native.wav"
}
export -f make_first
export out
tr '\n' '\0' <"$firsts" | xargs -0 -P "$jobs" -I{} bash -c 'make_first "$1"' _ {}
while IFS='|' read -r name first source command; do
    decoded="$out/first/$name-$first.decoded.wav"
    for entry in "cbr320|-b 320" "cbr256|-b 256" "v0|-V 0"; do
        lame_job transcode "$first-${entry%%|*}" "$name" "$decoded" "${entry#*|}"
    done
done <"$firsts"

encode() { # class|setting|name|source|command
    IFS='|' read -r class setting name source command <<<"$1"
    local dir="$out/files/$class/$setting"
    mkdir -p "$dir"
    local target="$dir/$name.mp3"
    [[ -e "$target" ]] && return 0
    local cmd="${command//IN/\"$source\"}"
    cmd="${cmd//OUT/\"$target\"}"
    eval "$cmd"
}
export -f encode
tr '\n' '\0' <"$jobs_file" | xargs -0 -P "$jobs" -I{} bash -c 'encode "$1"' _ {}

# The FFT cutoffs: of each source and first encoding once, then of each file.
measure_list="$out/measure.txt"
{
    ls "$src"/*/*.wav
    ls "$out"/first/*.decoded.wav
    find "$out/files" -name '*.mp3' | sort
} >"$measure_list"
split -n "l/$jobs" "$measure_list" "$out/measure.part."
for part in "$out"/measure.part.*; do
    xargs -a "$part" -d '\n' "$py" "$here/cutoff.py" >"$part.tsv" &
done
wait
cat "$out"/measure.part.*.tsv >"$out/fft.tsv"
rm -f "$out"/measure.part.*

"$py" - "$out" <<'EOF'
import sys
out = sys.argv[1]
fft = {}
for line in open(f"{out}/fft.tsv"):
    path, rate, hz, drop = line.rstrip("\n").split("\t")
    fft[path] = (int(float(hz)), float(drop))
with open(f"{out}/cutoffs.tsv", "w") as table:
    table.write("class\tsetting\tname\tsourceCutoffHz\tsourceDropDb\tfileCutoffHz\tfile\n")
    for line in open(f"{out}/jobs.txt"):
        klass, setting, name, source, _ = line.rstrip("\n").split("|", 4)
        target = f"{out}/files/{klass}/{setting}/{name}.mp3"
        s = fft.get(source, (0, 0.0))
        f = fft.get(target, (0, 0.0))
        table.write(f"{klass}\t{setting}\t{name}\t{s[0]}\t{s[1]:.1f}\t{f[0]}\t{target}\n")
EOF
echo "$(wc -l <"$out/cutoffs.tsv") files in $out/cutoffs.tsv"
