#!/usr/bin/env python3
"""How the walk fares with runs of frames between bits of junk, and whether junk grows frames.

    bench/junk-runs.py CLI [CLI...]

For each mpegheader-cli given (a build before a change beside one after it, say):
- the real encodes of tests/data/encoders, each damaged six ways: the first five frames kept as
  they are, then runs of frames with random junk between them, three times with runs of 1 to 3
  frames between pieces of 1 to 32 bytes and three times with runs of 1 to 6 between pieces of 33
  to 3000 bytes (junk at frame boundaries, so the real frames are known): the frames found, those
  found in the junk, those missed;
- 1 GiB of random bytes (16 pieces of 64 MiB, fixed seeds) between two copies of a lame stream's
  frames: the frames found (all of them the stream's: 2 x 231), and how many headers in the junk
  fit the stream's kind and bits.
Prints the figures; writes only in a temporary folder.
"""
import glob
import json
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data")


def frame_offsets(cli, path):
    out = subprocess.run([cli, "--json", "--frames", path], capture_output=True, check=False).stdout
    return [f["offset"] for f in json.loads(out)[0].get("frameList", [])]


def damaged(data, orig, rng, small):
    out, real = bytearray(data[:orig[0]]), []
    ends = orig[1:] + [len(data)]
    k = 0
    while k < len(orig):
        run = 5 if k == 0 else (rng.randint(1, 3) if small else rng.randint(1, 6))
        for j in range(k, min(k + run, len(orig))):
            real.append(len(out))
            out += data[orig[j]:ends[j]]
        k += run
        if k < len(orig):
            out += bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 32) if small else rng.randint(33, 3000)))
    return out, real


def fitting_headers(junk):
    """Headers of MPEG 1 Layer III at 44.1 kHz, no CRC, not copyright, original, no emphasis."""
    count, at = 0, junk.find(b"\xff\xfb")
    while at != -1 and at + 3 < len(junk):
        b2, b3 = junk[at + 2], junk[at + 3]
        if (b2 >> 4) not in (0, 15) and (b2 >> 2) & 3 == 0 and b3 & 0x0F == 0x04:
            count += 1
        at = junk.find(b"\xff\xfb", at + 1)
    return count


def main():
    clis = sys.argv[1:]
    if not clis:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as tmp:
        case = os.path.join(tmp, "case.mp3")
        figures = {(cli, small): [0, 0, 0] for cli in clis for small in (True, False)}
        rng = random.Random(7)
        for path in sorted(glob.glob(os.path.join(DATA, "encoders", "*.mp[23]"))):
            data = open(path, "rb").read()
            orig = frame_offsets(clis[-1], path)
            if len(orig) < 8:
                continue
            for trial in range(6):
                small = trial % 2 == 0
                out, real = damaged(data, orig, rng, small)
                open(case, "wb").write(out)
                for cli in clis:
                    found, real_set = set(frame_offsets(cli, case)), set(real)
                    row = figures[(cli, small)]
                    row[0] += len(found & real_set)
                    row[1] += len(found - real_set)
                    row[2] += len(real_set - found)
        for (cli, small), (ok, false, missed) in figures.items():
            pieces = "1 to 32" if small else "33 to 3000"
            print(f"{cli}: junk of {pieces} bytes between runs: {ok} frames found, {false} in the junk, "
                  f"{missed} missed")

        stream = open(os.path.join(DATA, "check", "junk_every_third_frame.mp3"), "rb").read()
        lame = subprocess.run([clis[-1], "--json", "--frames", os.path.join(DATA, "check", "junk_every_third_frame.mp3")],
                              capture_output=True, check=False).stdout
        frames = json.loads(lame)[0]["frameList"]
        audio = b"".join(stream[f["offset"]:f["offset"] + f["length"]] for f in frames if not f["info"])
        fitting, junk_bytes, found = 0, 0, {cli: 0 for cli in clis}
        for i in range(16):
            junk = random.Random(1000 + i).randbytes(64 << 20)
            fitting += fitting_headers(junk)
            junk_bytes += len(junk)
            open(case, "wb").write(audio + junk + audio)
            for cli in clis:
                out = subprocess.run([cli, "--json", "--details", case], capture_output=True, check=False).stdout
                found[cli] += json.loads(out)[0]["stream"]["frames"] - 2 * (len(frames) - 1)
        print(f"random junk: {junk_bytes} bytes, {fitting} headers of the stream's kind and bits "
              f"(one in {junk_bytes / fitting / 1e6:.1f} MB)")
        for cli in clis:
            print(f"{cli}: frames found in the random junk: {found[cli]}")


if __name__ == "__main__":
    main()
