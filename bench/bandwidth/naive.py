#!/usr/bin/python3
"""band-limited-source against a naive rule, over folders of encodes.

    naive.py CLI FOLDER...

Runs `CLI --frames --deep --details --json-lines` over every MP3 and MP2 below each FOLDER and
prints, per FOLDER, the files, those with a band-limited-source finding, and those a naive rule
would flag: the frames' highest coded line (the median of their codedBandwidth) a tenth and more
under the encoder's lowpass (stream.bandwidth.encoderHz), the test that looks at the highest line
alone and not at the edge.
"""
import json
import os
import statistics
import subprocess
import sys


def files_below(folder):
    for base, _, names in os.walk(folder):
        for name in sorted(names):
            if name.lower().endswith((".mp3", ".mp2")):
                yield os.path.join(base, name)


def main():
    cli, folders = sys.argv[1], sys.argv[2:]
    print("| files of | files | band-limited-source | naive rule |")
    print("|---|---|---|---|")
    for folder in folders:
        names = list(files_below(folder))
        found = naive = 0
        run = subprocess.run([cli, "--frames", "--deep", "--details", "--json-lines", "--files-from", "-"],
                             input="\n".join(names).encode(), capture_output=True)
        coded = []
        for line in run.stdout.decode(errors="replace").splitlines():
            record = json.loads(line)
            if "frame" in record:
                if record.get("codedBandwidth") is not None:
                    coded.append(record["codedBandwidth"])
                continue
            findings = (record.get("check") or {}).get("findings", [])
            found += any(f["code"] == "band-limited-source" for f in findings)
            bandwidth = (record.get("stream") or {}).get("bandwidth")
            if bandwidth and bandwidth.get("encoderHz") and coded:
                naive += statistics.median(coded) < 0.9 * bandwidth["encoderHz"]
            coded = []
        print(f"| {folder} | {len(names)} | {found} | {naive} |")


if __name__ == "__main__":
    main()
