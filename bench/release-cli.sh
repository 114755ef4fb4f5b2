# Sourced by the benchmark scripts that time the command-line tool. release_cli PATH sets `tool`
# to PATH where one is given, else to a Release build of the tool made in build/bench-cli (without
# the window, the tests and the benchmarks). Needs `root`, the top of the checkout.
release_cli() {
    tool="${1:-}"
    [ -n "$tool" ] && return
    local build="$root/build/bench-cli"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMPEGHEADER_GUI=OFF \
          -DMPEGHEADER_TESTS=OFF -DMPEGHEADER_BENCH=OFF >/dev/null
    cmake --build "$build" --target mpegheader-cli -j 4 >/dev/null
    tool="$build/cli/mpegheader-cli"
}
