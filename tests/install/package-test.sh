#!/usr/bin/env bash
# Makes the Debian package with `cpack -G DEB` and checks it as a reviewer does: lintian reports
# no error and no warning, the package depends on what its binaries need (Qt only when the window
# is built), and it carries a DEP-5 copyright and a changelog of its own version.
# Usage: package-test.sh BUILD_FOLDER [CONFIG]          the package of this build, with the window
#        package-test.sh --cli-only SOURCE BUILD_FOLDER configures and builds SOURCE without the
#                                                       window in BUILD_FOLDER and checks its package
set -euo pipefail
if [ "$1" = --cli-only ]; then
    gui=0
    source="$2"
    build="$3"
    config=Release
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMPEGHEADER_GUI=OFF \
        -DMPEGHEADER_TESTS=OFF -DMPEGHEADER_BENCH=OFF >/dev/null
    log="$(cmake --build "$build" 2>&1)" || { echo "$log"; exit 1; }
else
    gui=1
    build="$1"
    config="${2:-}"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" ${config:+-C "$config"} -B "$work/package" >/dev/null
deb="$(ls "$work"/package/mpegheader_*.deb)"
failed=0

# Every tag lintian has, info and pedantic ones included, goes to the log; errors and warnings fail.
tags="$(lintian --display-info --pedantic "$deb" 2>/dev/null | grep -E '^[A-Z]: ' || true)"
echo "lintian $(lintian --print-version): ${tags:-no tags}"
if grep -qE '^[EW]: ' <<<"$tags"; then
    lintian --info --display-info --pedantic "$deb" 2>/dev/null || true
    failed=1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = sound ] || { echo "section is $(field Section), not sound"; failed=1; }
[ "$(field Description | wc -l)" -ge 4 ] || { echo "no extended description: $(field Description)"; failed=1; }
depends="$(field Depends)"
needed=(libc6 libstdc++6 libmpg123-0)
[ "$gui" -eq 1 ] && needed+=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6)
for package in "${needed[@]}"; do
    [[ "$depends" == *"$package"* ]] || { echo "package does not depend on $package: $depends"; failed=1; }
done
if [ "$gui" -eq 0 ] && grep -qi qt <<<"$depends $(field Recommends 2>/dev/null)"; then
    echo "package without the window depends on Qt: $depends"
    failed=1
fi

dpkg-deb -x "$deb" "$work/root"
files=(usr/bin/mpegheader-cli usr/share/man/man1/mpegheader-cli.1.gz
       usr/share/mpegheader/mpegheader-cli.schema.json
       usr/share/doc/mpegheader/copyright usr/share/doc/mpegheader/changelog.gz)
[ "$gui" -eq 1 ] && files+=(usr/bin/mpegheader usr/share/man/man1/mpegheader.1.gz
                            usr/share/applications/io.github.mpegheader.mpegheader.desktop
                            usr/share/metainfo/io.github.mpegheader.mpegheader.metainfo.xml)
[ "$gui" -eq 0 ] && [ -e "$work/root/usr/bin/mpegheader" ] && { echo "package without the window holds it"; failed=1; }
for file in "${files[@]}"; do
    [ -e "$work/root/$file" ] || { echo "package lacks $file"; failed=1; }
done

# The changelog's latest entry is this package's version.
zcat "$work/root/usr/share/doc/mpegheader/changelog.gz" >"$work/changelog"
changelog_version="$(dpkg-parsechangelog -l "$work/changelog" -S Version)"
[ "$changelog_version" = "$(field Version)" ] ||
    { echo "changelog is of version $changelog_version, the package $(field Version)"; failed=1; }

# The copyright in the machine-readable form (DEP-5): a header naming the format, then paragraphs
# each with Files, Copyright and License.
/usr/bin/python3 - "$work/root/usr/share/doc/mpegheader/copyright" <<'PYTHON' || failed=1
import re, sys

text = open(sys.argv[1], encoding="utf-8").read()
paragraphs = [set(re.findall(r"^([A-Za-z-]+):", p, re.M)) for p in text.strip().split("\n\n")]
problems = []
if not text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
    problems.append("does not start with the DEP-5 Format line")
if "Upstream-Name" not in paragraphs[0]:
    problems.append("header has no Upstream-Name")
files = [p for p in paragraphs[1:] if "Files" in p]
if not files:
    problems.append("no Files paragraph")
for p in files:
    if not {"Copyright", "License"} <= p:
        problems.append(f"a Files paragraph lacks Copyright or License: {sorted(p)}")
for problem in problems:
    print("copyright:", problem)
sys.exit(1 if problems else 0)
PYTHON

# The licence in the package (copyright file, AppStream metadata) is the one LICENSE and CPack name.
metainfo="$work/root/usr/share/metainfo/io.github.mpegheader.mpegheader.metainfo.xml"
[ "$gui" -eq 1 ] || metainfo=
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/licence-check.py" \
    "$(dirname "${BASH_SOURCE[0]}")/../../LICENSE" "$work/root/usr/share/doc/mpegheader/copyright" \
    "$build/CPackConfig.cmake" ${metainfo:+"$metainfo"} || failed=1

[ "$failed" -eq 0 ] && echo "package: $(basename "$deb") is lintian-clean and complete"
exit "$failed"
