#!/usr/bin/env bash
# Builds everything and runs every test: first a plain build, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzers for a bounded time and the
# static checks. Works from any folder.
#
#   MPEGHEADER_QUICK=1 scripts/test.sh     only the plain build and its tests
#   MPEGHEADER_FUZZ_SECONDS=300 scripts/test.sh     longer fuzz runs (default 60 s per target)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"
"$root/scripts/deps.sh" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# Qt wants a private runtime folder; the GUI tests draw off screen.
XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

jobs="$(nproc)"
# The outside test's downloads, shared by both build trees.
outside="-DMPEGHEADER_OUTSIDE_CACHE=$root/build/outside-cache"

echo "==== build and test"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$outside" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

[ "${MPEGHEADER_QUICK:-0}" = 1 ] && exit 0

echo "==== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
asan="$root/build/sanitize"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMPEGHEADER_BENCH=OFF "$outside" \
    -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$asan"
ASAN_OPTIONS="detect_stack_use_after_return=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$asan" --output-on-failure -j "$jobs"

echo "==== fuzz"
"$root/scripts/fuzz.sh" "${MPEGHEADER_FUZZ_SECONDS:-60}"

echo "==== static analysis"
"$root/scripts/lint.sh" "$build"
