#!/usr/bin/env bash
# Downloads the Debian packages named in packages.txt (first word of each line; the version beside
# it is the one the expected values were made from) and leaves their .mp3/.mp2 files under
#
#     CACHE_DIR/files/PACKAGE/PATH-INSIDE-THE-PACKAGE
#
# The packages are never installed: `apt-get download` fetches each .deb, `dpkg-deb -x` unpacks it
# into a scratch folder, and every file that is not an .mp3/.mp2 is dropped. A package already
# unpacked (CACHE_DIR/files/PACKAGE/.done) is not fetched again.
#
# Exits 77 (CTest's "skipped") when a package cannot be had: no apt, no network, or a package
# list without the package (run `apt-get update` first).
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 CACHE_DIR" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cache="$(mkdir -p "$1" && cd "$1" && pwd)"
skip=77

for tool in apt-get dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "fetch.sh: no $tool here: cannot fetch the packages" >&2
        exit $skip
    fi
done

mkdir -p "$cache/debs" "$cache/files"
while read -r package version; do
    case "$package" in '' | '#'*) continue ;; esac
    target="$cache/files/$package"
    [ -e "$target/.done" ] && continue
    rm -rf "$target" "$cache/debs/$package"
    mkdir -p "$cache/debs/$package"
    if ! (cd "$cache/debs/$package" && apt-get download -q "$package" >/dev/null 2>"$cache/debs/$package.log"); then
        echo "fetch.sh: cannot download $package ($(tail -n 1 "$cache/debs/$package.log"))" >&2
        exit $skip
    fi
    deb="$(ls "$cache/debs/$package"/*.deb)"
    seen="$(dpkg-deb -f "$deb" Version)"
    if [ "$seen" != "$version" ]; then
        echo "fetch.sh: $package is $seen here, the expected values are of $version" >&2
    fi
    unpacked="$cache/debs/$package/root"
    dpkg-deb -x "$deb" "$unpacked"
    mkdir -p "$target"
    (cd "$unpacked" && find . -type f \( -name '*.mp3' -o -name '*.mp2' \) -print0) |
        while IFS= read -r -d '' file; do
            mkdir -p "$target/$(dirname "${file#./}")"
            mv "$unpacked/$file" "$target/${file#./}"
        done
    rm -rf "$cache/debs/$package"
    touch "$target/.done"
done <"$here/packages.txt"

echo "fetch.sh: $(find "$cache/files" -type f \( -name '*.mp3' -o -name '*.mp2' \) | wc -l) files in $cache/files" >&2
