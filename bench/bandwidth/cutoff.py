#!/usr/bin/python3
"""The bandwidth of audio files as an FFT sees it, independently of mpegheader.

    cutoff.py [--profile] FILE...

Each FILE (anything ffmpeg decodes) is decoded to 44.1/48/... kHz float samples as it is, cut
into Hann-windowed frames of 4096 samples (hop 2048), and the power spectra of both channels
are added. Only loud frames count: those whose power lies within 30 dB of the 90th percentile
of all frames' (quiet passages and the silence at the ends would pull the figure down). Their
mean spectrum, in 1/4-kHz-wide bins of 10 log10 power, is the file's long-term spectrum.

The cutoff is the upper end of the highest bin that stands more than 25 dB above the file's
floor (the median of the bins above 21 kHz at 44.1 and 48 kHz, of the top tenth of the band
elsewhere, or -140 dB when the band above is digital silence), and no more than 75 dB below the
loudest bin. A brick-wall filter, an encoder's lowpass or a first lossy encoding puts the cutoff
where the spectrum falls by 60 dB and more within a bin or two, so the figure hardly depends on
these two thresholds; naturally dull material falls slowly and the figure says where it fades
into the floor.

Prints FILE, sampling rate, cutoff in Hz, and the drop in dB from the 1 kHz below the cutoff to
the 1 kHz above it (large for a sharp edge, small for a slow roll-off). --profile also prints
the long-term spectrum, one bin a line.
"""
import subprocess
import sys

import numpy as np

FRAME = 4096
HOP = 2048
BIN_HZ = 250.0
# The level of 16-bit rounding noise in a bin of the spectrum below: white noise of a variance of
# 1/12 of the last bit squared, through the Hann window (the sum of its squares, 0.375 * FRAME),
# in both channels.
FLOOR_16BIT = 10 * np.log10(2 * 0.375 * FRAME * (1 / 32768) ** 2 / 12)


def decode(path):
    rate = int(
        subprocess.run(
            ["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate",
             "-of", "csv=p=0", path],
            check=True, capture_output=True, text=True).stdout.split()[0].strip(","))
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-ac", "2", "-"],
        check=True, capture_output=True).stdout
    samples = np.frombuffer(raw, dtype="<f4").reshape(-1, 2)
    return rate, samples


def spectrum(rate, samples):
    window = np.hanning(FRAME).astype(np.float32)
    count = max(0, (len(samples) - FRAME) // HOP + 1)
    if count == 0:
        return None, None
    powers = []
    energies = []
    for i in range(count):
        block = samples[i * HOP:i * HOP + FRAME]
        power = np.zeros(FRAME // 2 + 1)
        for channel in range(2):
            power += np.abs(np.fft.rfft(block[:, channel] * window)) ** 2
        powers.append(power)
        energies.append(power.sum())
    powers = np.array(powers)
    energies = np.array(energies) + 1e-30
    loud = energies >= np.percentile(energies, 90) * 10 ** (-30 / 10)
    mean = powers[loud].mean(axis=0)
    freqs = np.arange(FRAME // 2 + 1) * rate / FRAME
    edges = np.arange(0, rate / 2 + BIN_HZ, BIN_HZ)
    bins = []
    for lo, hi in zip(edges[:-1], edges[1:]):
        sel = (freqs >= lo) & (freqs < hi)
        bins.append(10 * np.log10(mean[sel].mean() + 1e-30) if sel.any() else -300.0)
    return edges, np.array(bins)


def cutoff(rate, edges, bins):
    nyquist = rate / 2
    threshold = max(FLOOR_16BIT + 20.0, bins.max() - 70.0)
    standing = np.nonzero(bins > threshold)[0]
    if len(standing) == 0:
        return 0.0, 0.0
    last = standing[-1]
    hz = float(edges[last + 1])
    below = bins[max(0, last - 3):last + 1].mean()
    after = bins[last + 1:last + 5]
    drop = float(below - after.mean()) if len(after) else 0.0
    return min(hz, nyquist), drop


def main():
    args = sys.argv[1:]
    profile = False
    if args and args[0] == "--profile":
        profile = True
        args = args[1:]
    for path in args:
        rate, samples = decode(path)
        edges, bins = spectrum(rate, samples)
        if edges is None:
            print(f"{path}\t{rate}\t0\t0")
            continue
        hz, drop = cutoff(rate, edges, bins)
        print(f"{path}\t{rate}\t{hz:.0f}\t{drop:.1f}")
        if profile:
            for lo, level in zip(edges[:-1], bins):
                print(f"  {lo:7.0f} {level:7.1f}")


if __name__ == "__main__":
    main()
