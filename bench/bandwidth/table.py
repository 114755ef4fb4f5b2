#!/usr/bin/python3
"""The classification table of band-limited-source over the corpus of make-corpus.sh.

    table.py CORPUS RESULTS.jsonl

RESULTS.jsonl holds `mpegheader-cli --json-lines --deep --details` over CORPUS/files. Prints a
Markdown row per class and setting: files; flagged; for the filtered files and the transcodes
those whose FFT cutoff lies below the finding's limit (a tenth under the encoder's coded ceiling,
and under 20 kHz: the ones the finding is for), how many of them are flagged, and how many of
those with audioHz within max(500 Hz, 4 %) of the FFT cutoff; and the measured audioHz against
the FFT cutoff (the source's for the filtered files, the first encoding's for the transcodes, the
file's own decode for the genuine ones), as median and range of the difference. The last rows sum
up each class.
"""
import collections
import json
import statistics
import sys

SFB21_START_LINES = {22050: 522, 24000: 540, 16000: 522, 11025: 522, 12000: 522, 8000: 574}


def ceiling(stream, bandwidth):
    rate = stream["samplingRate"]
    hz = min(bandwidth["encoderHz"] or rate // 2, rate // 2)
    if stream["version"] != "MPEG 1" and rate in SFB21_START_LINES:
        hz = min(hz, SFB21_START_LINES[rate] * rate / 1152)
    return hz


def main():
    corpus, results = sys.argv[1], sys.argv[2]
    cutoffs = {}
    for line in open(f"{corpus}/cutoffs.tsv"):
        klass, setting, name, source, _, own, path = line.rstrip("\n").split("\t")
        if klass == "class":
            continue
        cutoffs[path.split("/files/", 1)[1]] = (klass, setting, name, int(source), int(own))
    rows = collections.defaultdict(list)
    for line in open(results):
        record = json.loads(line)
        if "frame" in record:
            continue
        key = record["file"].split("/files/", 1)[1]
        if key not in cutoffs:
            continue
        klass, setting, name, source, own = cutoffs[key]
        stream = record["stream"]
        bandwidth = stream["bandwidth"]
        flagged = any(f["code"] == "band-limited-source" for f in record["check"]["findings"])
        reference = source if klass in ("filtered", "transcode") else own
        limit = min(20000, 0.9 * ceiling(stream, bandwidth))
        expected = klass in ("filtered", "transcode") and reference < limit
        close = abs(bandwidth["audioHz"] - reference) <= max(500, 0.04 * reference)
        rows[(klass, setting)].append((flagged, expected, close, bandwidth["audioHz"] - reference))
    print("| class | setting | files | flagged | band-limited by FFT | of them flagged | and audioHz within max(500 Hz, 4 %) | audioHz - FFT cutoff, median [min, max] |")
    print("|---|---|---|---|---|---|---|---|")
    totals = collections.defaultdict(lambda: [0, 0, 0, 0, 0])
    for (klass, setting), entries in sorted(rows.items()):
        files = len(entries)
        flagged = sum(e[0] for e in entries)
        expected = [e for e in entries if e[1]]
        caught = sum(e[0] for e in expected)
        close = sum(e[0] and e[2] for e in expected)
        diffs = [e[3] for e in entries]
        print(f"| {klass} | {setting} | {files} | {flagged} | {len(expected)} | {caught} | {close} | "
              f"{statistics.median(diffs):.0f} [{min(diffs)}, {max(diffs)}] |")
        total = totals[klass]
        for i, value in enumerate((files, flagged, len(expected), caught, close)):
            total[i] += value
    for klass, (files, flagged, expected, caught, close) in sorted(totals.items()):
        share = f" ({100 * close / expected:.1f} %)" if expected else ""
        print(f"| **{klass}** | all | {files} | {flagged} | {expected} | {caught} | {close}{share} | |")


if __name__ == "__main__":
    main()
