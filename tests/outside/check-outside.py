#!/usr/bin/python3
"""Runs the command line's check over the outside files and compares it with expected.tsv:

    check-outside.py MPEGHEADER_CLI CACHE_DIR

Every file of expected.tsv (under CACHE_DIR/files/PACKAGE/PATH, as fetch.sh leaves it) goes to one
`mpegheader-cli --check --deep --details --json-lines --files-from -` run. Per file, its "stream" frames,
"info" type and frame count and its "check" verdict are compared with the table's frames, info,
info_frames and verdict. Prints a table of the mismatches (with the findings the check gave and
the table's reason) and a summary line; exits 1 on any mismatch, 77 when no file is there to
check. A file whose sha256 is not the table's (another package version) is left out and named.
"""

import csv
import hashlib
import json
import os
import subprocess
import sys

SKIP = 77


def read_expected(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def sha256(name):
    with open(name, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def run_check(cli, names):
    out = subprocess.run([cli, "--check", "--deep", "--details", "--json-lines", "--files-from", "-"],
                         input="".join(n + "\n" for n in names), capture_output=True, text=True)
    results = {}
    for line in out.stdout.splitlines():
        obj = json.loads(line)
        results[obj["file"]] = obj
    return results


def found(obj):
    """(frames, info type, info frames, verdict, findings) as the command line gives them."""
    if "error" in obj:
        return None, None, None, "unreadable: " + obj["error"]["message"], ""
    stream, check = obj.get("stream") or {}, obj.get("check") or {}
    info = stream.get("info") or {}
    findings = ", ".join("%s%s" % (f["code"], " at %d" % f["offset"] if f.get("offset") is not None else "")
                         for f in check.get("findings", []) if f["severity"] != "info")
    return (stream.get("frames"), info.get("type", "none"), info.get("frames"), check.get("verdict"), findings)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check-outside.py MPEGHEADER_CLI CACHE_DIR")
    cli, cache = sys.argv[1], sys.argv[2]
    here = os.path.dirname(os.path.abspath(__file__))
    rows = read_expected(os.path.join(here, "expected.tsv"))

    checked, missing, changed = [], [], []
    for row in rows:
        name = os.path.join(cache, "files", row["package"] + row["path"])
        if not os.path.exists(name):
            missing.append(row)
        elif sha256(name) != row["sha256"]:
            changed.append(row)
        else:
            checked.append((name, row))
    for row in changed:
        print("left out, not the file of expected.tsv (another version?): %s %s" % (row["package"], row["path"]))
    if missing:
        print("%d files of expected.tsv are not in %s; run fetch.sh" % (len(missing), cache))
    if not checked:
        return SKIP

    results = run_check(cli, [name for name, _ in checked])
    mismatches = []
    for name, row in checked:
        obj = results.get(name)
        if obj is None:
            mismatches.append((row, "no result", "", "", ""))
            continue
        frames, info, info_frames, verdict, findings = found(obj)
        wanted = (int(row["frames"]), row["info"], None if row["info_frames"] == "-" else int(row["info_frames"]),
                  row["verdict"])
        got = (frames, info, info_frames, verdict)
        if got != wanted:
            what = [label for label, w, g in zip(("frames", "info", "info frames", "verdict"), wanted, got) if w != g]
            mismatches.append((row, ", ".join(what), "%s %s %s %s" % got, "%s %s %s %s" % wanted, findings))

    if mismatches:
        print("%-14s  %-56s  %-28s  %-30s  %-30s  %s" % ("package", "file", "differs in", "found", "expected",
                                                           "findings / expected because"))
        for row, what, got, wanted, findings in mismatches:
            path = row["path"] if len(row["path"]) <= 56 else "..." + row["path"][-53:]
            print("%-14s  %-56s  %-28s  %-30s  %-30s  %s / %s" % (row["package"], path, what, got, wanted,
                                                                   findings or "-", row["reason"]))
    print("outside files: %d checked, %d as expected, %d mismatches, %d left out, %d missing" % (
        len(checked), len(checked) - len(mismatches), len(mismatches), len(changed), len(missing)))
    return 1 if mismatches or missing else 0


if __name__ == "__main__":
    sys.exit(main())
