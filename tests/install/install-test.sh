#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks that every file lands in its standard
# place and that the desktop entry, the AppStream metadata (as committed and as installed), the
# manual pages and the JSON Schema pass their validators without a single remark.
# Usage: install-test.sh BUILD_FOLDER [CONFIG]
set -euo pipefail
build="$1"
config="${2:-}"
data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../data" && pwd)"
destdir="$(mktemp -d)"
trap 'rm -rf "$destdir"' EXIT

DESTDIR="$destdir" cmake --install "$build" --prefix /usr ${config:+--config "$config"} >/dev/null
usr="$destdir/usr"
app_id=io.github.mpegheader.mpegheader

failed=0
for file in bin/mpegheader bin/mpegheader-cli \
            "share/applications/$app_id.desktop" \
            "share/icons/hicolor/scalable/apps/$app_id.svg" \
            "share/metainfo/$app_id.metainfo.xml" \
            share/man/man1/mpegheader.1.gz share/man/man1/mpegheader-cli.1.gz \
            share/mpegheader/mpegheader-cli.schema.json \
            share/doc/mpegheader/copyright share/doc/mpegheader/changelog.gz; do
    if [ ! -e "$usr/$file" ]; then
        echo "missing after install: $file"
        failed=1
    fi
done
for program in bin/mpegheader bin/mpegheader-cli; do
    [ -x "$usr/$program" ] || { echo "not executable: $program"; failed=1; }
done

# The desktop entry: desktop-file-validate says nothing at all, not even a hint.
desktop="$usr/share/applications/$app_id.desktop"
for entry in "$data/$app_id.desktop" "$desktop"; do
    remarks="$(desktop-file-validate "$entry" 2>&1)" || remarks="${remarks:-desktop-file-validate failed}"
    [ -z "$remarks" ] || { echo "desktop-file-validate: $remarks"; failed=1; }
done
# The file manager hands over one local file; the menu entry offers the tool for the MPEG audio
# types that shared-mime-info gives .mp2, .mp3 and .mpga files (.mp1 has none of its own).
grep -qx 'Exec=mpegheader %f' "$desktop" || { echo "desktop entry does not start mpegheader with a file"; failed=1; }
grep -qx 'MimeType=audio/mpeg;audio/mp2;' "$desktop" || { echo "desktop entry MIME types"; failed=1; }
grep -qx 'Categories=Audio;AudioVideo;' "$desktop" || { echo "desktop entry categories"; failed=1; }
for key in 'Comment\[de\]' 'Keywords' 'Keywords\[de\]'; do
    grep -q "^$key=." "$desktop" || { echo "desktop entry has no $key"; failed=1; }
done

# The AppStream metadata: no error, warning, info or pedantic remark. AppStream before 1.0
# (Debian 12 has 0.16) does not know <developer> yet and says so as an info; that one remark is
# taken, the tag is there for the readers that know it.
metainfo="$usr/share/metainfo/$app_id.metainfo.xml"
for file in "$data/$app_id.metainfo.xml" "$metainfo"; do
    report="$(appstreamcli validate --no-net --pedantic --no-color "$file" 2>&1)" || failed=1
    remarks="$(grep -E '^[EWIP]: ' <<<"$report" | grep -v ': unknown-tag developer$' || true)"
    [ -z "$remarks" ] || { echo "appstreamcli validate $file:"; echo "$report"; failed=1; }
done
# What a software centre shows: developer with id and name, the menu entry to start, both
# programs, the content rating, and this version's release with date and notes.
version="$(dpkg-parsechangelog -l "$data/changelog" -S Version)"
/usr/bin/python3 - "$metainfo" "$version" <<'PYTHON' || failed=1
import sys
import xml.etree.ElementTree as ET

component = ET.parse(sys.argv[1]).getroot()
version = sys.argv[2]
problems = []
developer = component.find("developer")
if developer is None or not developer.get("id") or not (developer.findtext("name") or "").strip():
    problems.append("no developer with id and name")
if component.findtext("launchable[@type='desktop-id']") != "io.github.mpegheader.mpegheader.desktop":
    problems.append("no launchable desktop-id")
binaries = sorted(b.text for b in component.findall("provides/binary"))
if binaries != ["mpegheader", "mpegheader-cli"]:
    problems.append(f"provides binaries {binaries}")
rating = component.find("content_rating")
if rating is None or not rating.get("type", "").startswith("oars-"):
    problems.append("no OARS content rating")
release = component.find(f"releases/release[@version='{version}']")
if release is None or not release.get("date") or release.find("description/p") is None:
    problems.append(f"no release {version} with date and description")
for problem in problems:
    print("metainfo:", problem)
sys.exit(1 if problems else 0)
PYTHON

# The licence: LICENSE, the installed copyright file and AppStream metadata, and CPack agree.
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/licence-check.py" "$data/../LICENSE" \
    "$usr/share/doc/mpegheader/copyright" "$build/CPackConfig.cmake" "$metainfo" || failed=1

# The manual pages format without a single warning (an unknown macro, a character groff cannot
# read, ...).
for page in mpegheader.1 mpegheader-cli.1; do
    warnings="$(zcat "$usr/share/man/man1/$page.gz" | groff -k -man -Tutf8 -z -ww 2>&1)" || warnings="groff failed"
    [ -z "$warnings" ] || { echo "manual page $page: $warnings"; failed=1; }
    zcat "$usr/share/man/man1/$page.gz" | cmp -s - "$data/$page" || { echo "installed $page.gz differs from data/$page"; failed=1; }
done
window_page="$(man -l "$usr/share/man/man1/mpegheader.1.gz" 2>/dev/null)" || true
[[ "$window_page" == *"Ctrl+Shift+C"* ]] || { echo "the window's manual page does not list its shortcuts"; failed=1; }

# The schema is the one the tests check the output against, and a valid one.
schema="$usr/share/mpegheader/mpegheader-cli.schema.json"
cmp -s "$schema" "$data/mpegheader-cli.schema.json" ||
    { echo "installed JSON Schema differs from data/mpegheader-cli.schema.json"; failed=1; }
/usr/bin/python3 -c '
import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.validators.validator_for(schema).check_schema(schema)' "$schema" || { echo "JSON Schema is not valid"; failed=1; }

[ "$failed" -eq 0 ] && echo "install: all files in place and valid"
exit "$failed"
