#!/usr/bin/env bash
# Static analysis of the tool's own sources: clang-tidy (checks in .clang-tidy) and cppcheck.
# Needs a configured build for the compile commands; scripts/test.sh runs it on its build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/test}"
"$root/scripts/deps.sh" clang-tidy cppcheck

# Every source of the tool's own folders, at any depth (the core sits in rooms below analysis/).
sources="^$root/(analysis|bars|inspector|mainwindow|cli)/.*\\.cpp\$"
echo "== clang-tidy"
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "$sources" >"$build/clang-tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E 'error:|warning:' | sort -u
    echo "clang-tidy found problems (full log: $build/clang-tidy.log)"
    exit 1
}
echo "clean"

echo "== cppcheck"
cppcheck --library=qt --enable=warning,performance,portability,style --std=c++20 --inline-suppr \
    --error-exitcode=1 --quiet -I "$root" --suppress=useStlAlgorithm \
    "$root/analysis" "$root/bars" "$root/inspector" "$root/mainwindow" "$root/cli" "$root/fuzz"
echo "clean"
