#!/usr/bin/env bash
# Prints the classification table of band-limited-source over the bandwidth corpus, making the
# corpus first when it is not there (bench/bandwidth/make-corpus.sh).
#
#   bench/bandwidth/table.sh BUILD [CORPUS]
#
# BUILD holds cli/mpegheader-cli; CORPUS defaults to BUILD/bandwidth-corpus.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:?build folder}/cli/mpegheader-cli"
corpus="${2:-$1/bandwidth-corpus}"
[[ -f "$corpus/cutoffs.tsv" ]] || bash "$here/make-corpus.sh" "$corpus"
results="$(mktemp)"
trap 'rm -f "$results"' EXIT
"$cli" --json-lines --deep --details -r "$corpus/files" >"$results" 2>/dev/null || true
/usr/bin/python3 "$here/table.py" "$corpus" "$results"
