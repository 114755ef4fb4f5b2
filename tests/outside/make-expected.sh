#!/usr/bin/env bash
# Writes expected.tsv from the outside files: fetches them into CACHE_DIR (fetch.sh) and runs the
# independent tools over every one (make-expected.py: ffprobe, mediainfo, mutagen, mp3val and the
# arithmetic walk of tests/data/stream/frames.py). Needs ffmpeg, mediainfo, mp3val and Debian's
# python3-mutagen. README.md says how each column is obtained.
#
#     make-expected.sh CACHE_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -ne 1 ]; then
    echo "usage: $0 CACHE_DIR" >&2
    exit 2
fi
"$here/fetch.sh" "$1"
/usr/bin/python3 "$here/make-expected.py" "$1" >"$here/expected.tsv.new"
mv "$here/expected.tsv.new" "$here/expected.tsv"
echo "make-expected.sh: $(($(wc -l <"$here/expected.tsv") - 1)) files in expected.tsv" >&2
