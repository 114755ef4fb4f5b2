#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks that every file lands in its standard
# place and that the desktop entry and the AppStream metadata pass their validators.
set -euo pipefail
build="$1"
destdir="$(mktemp -d)"
trap 'rm -rf "$destdir"' EXIT

DESTDIR="$destdir" cmake --install "$build" --prefix /usr >/dev/null
usr="$destdir/usr"
app_id=io.github.mpegheader.mpegheader

failed=0
for file in bin/mpegheader bin/mpegheader-cli \
            "share/applications/$app_id.desktop" \
            "share/icons/hicolor/scalable/apps/$app_id.svg" \
            "share/metainfo/$app_id.metainfo.xml" \
            share/man/man1/mpegheader.1 share/man/man1/mpegheader-cli.1 \
            share/mpegheader/mpegheader-cli.schema.json; do
    if [ ! -e "$usr/$file" ]; then
        echo "missing after install: $file"
        failed=1
    fi
done
for program in bin/mpegheader bin/mpegheader-cli; do
    [ -x "$usr/$program" ] || { echo "not executable: $program"; failed=1; }
done

desktop="$usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || failed=1
# The file manager hands over one local file; the menu entry offers the tool for the MPEG audio
# types that shared-mime-info gives .mp2, .mp3 and .mpga files (.mp1 has none of its own).
grep -qx 'Exec=mpegheader %f' "$desktop" || { echo "desktop entry does not start mpegheader with a file"; failed=1; }
grep -qx 'MimeType=audio/mpeg;audio/mp2;' "$desktop" || { echo "desktop entry MIME types"; failed=1; }
grep -qx 'Categories=Audio;AudioVideo;Utility;' "$desktop" || { echo "desktop entry categories"; failed=1; }
grep -q '^Comment\[de\]=' "$desktop" || { echo "desktop entry has no German comment"; failed=1; }
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" || failed=1
# The manual pages format without a single warning (an unknown macro, a character groff cannot
# read, ...).
for page in mpegheader.1 mpegheader-cli.1; do
    warnings="$(groff -k -man -Tutf8 -z -ww "$usr/share/man/man1/$page" 2>&1)" || warnings="groff failed"
    [ -z "$warnings" ] || { echo "manual page $page: $warnings"; failed=1; }
done
window_page="$(man -l "$usr/share/man/man1/mpegheader.1" 2>/dev/null)" || true
[[ "$window_page" == *"Ctrl+Shift+C"* ]] || { echo "the window's manual page does not list its shortcuts"; failed=1; }

# The schema is the one the tests check the output against, and a valid one.
schema="$usr/share/mpegheader/mpegheader-cli.schema.json"
cmp -s "$schema" "$(dirname "${BASH_SOURCE[0]}")/../../data/mpegheader-cli.schema.json" ||
    { echo "installed JSON Schema differs from data/mpegheader-cli.schema.json"; failed=1; }
/usr/bin/python3 -c '
import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.validators.validator_for(schema).check_schema(schema)' "$schema" || { echo "JSON Schema is not valid"; failed=1; }

# The Debian package holds the same files and names the libraries and plug-ins it needs.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$destdir/package" >/dev/null
deb="$(ls "$destdir"/package/mpegheader_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 libqt6svg6 qt6-qpa-plugins libc6 libstdc++6; do
    [[ "$depends" == *"$needed"* ]] || { echo "package does not depend on $needed: $depends"; failed=1; }
done
contents="$(dpkg-deb -c "$deb")"
for file in usr/bin/mpegheader usr/bin/mpegheader-cli "usr/share/applications/$app_id.desktop" \
            usr/share/man/man1/mpegheader.1 usr/share/mpegheader/mpegheader-cli.schema.json; do
    grep -q " ./$file\$" <<<"$contents" || { echo "package lacks $file"; failed=1; }
done

[ "$failed" -eq 0 ] && echo "install: all files in place and valid"
exit "$failed"
