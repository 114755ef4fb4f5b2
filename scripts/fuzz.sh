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
cmake --build "$build" --target HeaderFuzzer ScanFuzzer

mkdir -p "$build/findings"
for target in HeaderFuzzer ScanFuzzer; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    # Seeds: the real encoded files, each behind a 4-byte prefix the scan target reads as its
    # column count and stop point, and the inputs of faults found before, as they were.
    for seed in "$root"/tests/data/*.mp[23]; do
        { printf '\x01\xc8\xff\xff'; head -c 200000 "$seed"; } >"$corpus/$(basename "$seed").seed"
    done
    find "$root/fuzz/seeds" -type f ! -name README.md -exec cp {} "$corpus/" \;
    echo "== $target for ${seconds} s"
    log="$build/findings/$target.log"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=400000 -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$corpus" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target found a fault; its input is in $build/findings/"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)' "$log"
done
