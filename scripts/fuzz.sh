#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer and
# runs each for a bounded time (default 60 s; `scripts/fuzz.sh 3600` for a long local run).
# A crash leaves its input in build/fuzz/findings/ and fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/deps.sh" build-essential cmake ninja-build clang libclang-rt-14-dev

build="$root/build/fuzz"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMPEGHEADER_GUI=OFF -DMPEGHEADER_TESTS=OFF -DMPEGHEADER_BENCH=OFF -DMPEGHEADER_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
targets=(HeaderFuzzer ScanFuzzer ProbeFuzzer TagFuzzer NameFuzzer ManualFuzzer CollectorFuzzer MainDataFuzzer
    RepairFuzzer Crc16ArcFuzzer)
cmake --build "$build" --target "${targets[@]}"

# A file with every kind of trailing tag behind its audio: an ID3v2.4 tag with footer (10-byte
# body), an APEv2 tag with header and one item (Title = x), a Lyrics3v2 tag with one field, and
# ID3v1.1 (track 5).
taggedSeed() {
    cat "$root/tests/data/l3_22050_32_mono_crc.mp3"
    printf 'ID3\x04\x00\x10\x00\x00\x00\x0a'; head -c 10 /dev/zero; printf '3DI\x04\x00\x10\x00\x00\x00\x0a'
    printf 'APETAGEX\xd0\x07\x00\x00\x2f\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\xa0'; head -c 8 /dev/zero
    printf '\x01\x00\x00\x00\x00\x00\x00\x00Title\x00x'
    printf 'APETAGEX\xd0\x07\x00\x00\x2f\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x80'; head -c 8 /dev/zero
    printf 'LYRICSBEGININD00003110000022LYRICS200'
    printf 'TAG'; head -c 122 /dev/zero; printf '\x00\x05\x0c'
}

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    # Seeds: the real encoded files, each behind a 4-byte prefix the scan target reads as its
    # column count and stop point (the targets that read a whole file take them as they are,
    # with the first frames of info-frame files and a file with trailing tags), and the inputs of
    # faults found before, as they were.
    if [[ $target == ProbeFuzzer || $target == TagFuzzer || $target == CollectorFuzzer ]]; then
        for seed in "$root"/tests/data/*.mp[23] "$root"/tests/data/frames/*.mp3 "$root"/tests/data/stream/*.mp[123] \
            "$root"/tests/data/check/*.mp3 "$root"/tests/data/check/*.wav; do
            cp "$seed" "$corpus/$(basename "$seed").seed"
        done
        taggedSeed >"$corpus/tagged.seed"
    elif [[ $target == RepairFuzzer ]]; then
        # Real encodes, and the damaged files of the repair's tests: what the plan has to mend.
        for seed in "$root"/tests/data/stream/*.mp[123] "$root"/tests/data/check/*.mp3 "$root"/tests/data/encoders/*.mp[23]; do
            cp "$seed" "$corpus/$(basename "$seed").seed"
        done
        taggedSeed >"$corpus/tagged.seed"
        { head -c 2000 "$root/tests/data/stream/lame_vbr_v2.mp3"; head -c 300 /dev/zero | tr '\0' 'Z';
          tail -c +2001 "$root/tests/data/stream/lame_vbr_v2.mp3"; } >"$corpus/junk-between.seed"
    elif [[ $target == MainDataFuzzer ]]; then
        # The encoders' files of every sampling rate and mode, Layer III and protected Layer II.
        for seed in "$root"/tests/data/*.mp[23] "$root"/tests/data/deep/*.mp[23]; do
            cp "$seed" "$corpus/$(basename "$seed").seed"
        done
    elif [[ $target == Crc16ArcFuzzer ]]; then
        # Audio frames as the stream check hands them on: the encoders' files and single frames.
        for seed in "$root"/tests/data/*.mp[23] "$root"/tests/data/frames/*.mp3; do
            cp "$seed" "$corpus/$(basename "$seed").seed"
        done
    elif [[ $target == NameFuzzer ]]; then
        # File names: a forged line, an escape sequence, a C1 control, UTF-8 of every length,
        # a byte that is not UTF-8 and a backslash.
        printf 'a\nSync Word:     FAKE\t\r' >"$corpus/controls.seed"
        printf '\x1b[31mred\xc2\x9b0m.mp3' >"$corpus/escapes.seed"
        printf 'Stra\xc3\x9fe \xe9\x9f\xb3 \xf0\x9f\x8e\xb5.mp3' >"$corpus/utf8.seed"
        printf '\xff\xc0\xaf\xed\xa0\x80 a\\x41.mp3' >"$corpus/invalid.seed"
    elif [[ $target == ManualFuzzer ]]; then
        cp "$root/README.md" "$corpus/README.md.seed"
        cp "$root/data/mpegheader-cli.1" "$corpus/mpegheader-cli.1.seed"
        # A text in the manual's markup whose paragraphs begin with what roff or Markdown would
        # take for a request or a block, and an example that holds a fence.
        printf '.mp3 `--x` _N_\n\n1. a\n\n- b\n\n>q\n\n[a]: b\n\n    ```\n    x\n\n_ __ _\n' >"$corpus/markup.seed"
    else
        for seed in "$root"/tests/data/*.mp[23]; do
            { printf '\x01\xc8\xff\xff'; head -c 200000 "$seed"; } >"$corpus/$(basename "$seed").seed"
        done
    fi
    find "$root/fuzz/seeds" -type f ! -name README.md -exec cp {} "$corpus/" \;
    # The prober takes any file up to 1 MiB; the others need less to reach everything.
    max_len=400000
    [[ $target == ProbeFuzzer || $target == CollectorFuzzer || $target == RepairFuzzer ]] && max_len=$((1 << 20))
    [[ $target == NameFuzzer ]] && max_len=4096
    # Past 32 blocks every path is in its steady loop; a few of its rounds are enough.
    [[ $target == Crc16ArcFuzzer ]] && max_len=65536
    echo "== $target for ${seconds} s"
    log="$build/findings/$target.log"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$corpus" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target found a fault; its input is in $build/findings/"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)' "$log"
done
