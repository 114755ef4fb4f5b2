#!/usr/bin/python3
"""The long-term power of a decoded MP3 in each kHz, relative to the 1 to 2 kHz band, by an FFT.

    bands.py FILE KHZ

ffmpeg decodes FILE to float samples; frames of 1152 samples every 576 (a granule's window),
sine-windowed as Layer III's long blocks are, give the power spectrum of both channels, summed
over all frames. Prints the level of each kHz from 0 to KHZ in dB, less that of 1 to 2 kHz: the
expected values of NoiseSpectrum.BandsFollowTheDecodedSpectrum.
"""
import subprocess
import sys

import numpy as np

path, khz = sys.argv[1], int(sys.argv[2])
rate = int(subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                           "stream=sample_rate", "-of", "csv=p=0", path],
                          check=True, capture_output=True, text=True).stdout.split()[0].strip(","))
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-ac", "2", "-"],
                     check=True, capture_output=True).stdout
x = np.frombuffer(raw, dtype="<f4").reshape(-1, 2)
n = 1152
window = np.sin(np.pi * (np.arange(n) + 0.5) / n)
power = np.zeros(n // 2 + 1)
for start in range(0, len(x) - n, n // 2):
    for channel in range(2):
        power += np.abs(np.fft.rfft(x[start:start + n, channel] * window)) ** 2
freqs = np.arange(n // 2 + 1) * rate / n
levels = [10 * np.log10(power[(freqs >= 1000 * k) & (freqs < 1000 * (k + 1))].mean()) for k in range(khz)]
print(" ".join(f"{level - levels[1]:.1f}" for level in levels))
