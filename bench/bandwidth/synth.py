#!/usr/bin/python3
"""Synthesises a wideband test source as 16-bit stereo WAV, the same for the same seed.

    synth.py KIND SEED OUT.wav [SECONDS] [RATE]

KIND is one of
  plucks    plucked strings (Karplus-Strong from seeded noise) with cymbal-like hits: white noise
            through a first-order high-pass, decaying exponentially
  chirps    exponential sine sweeps from 100 Hz to 20 kHz over a bed of pink noise 20 dB down
  mixture   all of it at once, with noise bursts under attack-decay envelopes
"""
import sys
import wave

import numpy as np


def pink(rng, n):
    white = rng.standard_normal(n)
    spectrum = np.fft.rfft(white)
    f = np.arange(len(spectrum))
    f[0] = 1
    return np.fft.irfft(spectrum / np.sqrt(f), n)


def cymbals(rng, n, rate, hits):
    out = np.zeros(n)
    for _ in range(hits):
        start = rng.integers(0, n)
        length = int(rate * rng.uniform(0.3, 1.5))
        end = min(n, start + length)
        t = np.arange(end - start) / rate
        burst = rng.standard_normal(end - start) * np.exp(-t * rng.uniform(3, 9))
        out[start:end] += burst * rng.uniform(0.2, 0.5)
    # Cymbals are bright: most of their energy above a few kHz.
    return np.diff(out, prepend=0.0)


def plucks(rng, n, rate, notes):
    out = np.zeros(n)
    for _ in range(notes):
        start = rng.integers(0, n)
        period = int(rate / rng.uniform(80, 900))
        length = min(n - start, int(rate * rng.uniform(0.5, 2.0)))
        line = rng.uniform(-1, 1, period)
        # Karplus-Strong a period at a time: each pass averages neighbours and loses a little.
        blocks = []
        for _ in range(length // period + 1):
            blocks.append(line)
            line = 0.5 * (line + np.roll(line, -1)) * 0.998
        note = np.concatenate(blocks)[:length]
        out[start:start + length] += note * rng.uniform(0.2, 0.6)
    return out


def chirps(rng, n, rate, sweeps):
    out = np.zeros(n)
    length = n // sweeps
    t = np.arange(length) / rate
    duration = length / rate
    for k in range(sweeps):
        f0, f1 = 100.0, 20000.0
        phase = 2 * np.pi * f0 * duration / np.log(f1 / f0) * (np.exp(t / duration * np.log(f1 / f0)) - 1)
        out[k * length:(k + 1) * length] = 0.5 * np.sin(phase + rng.uniform(0, 2 * np.pi))
    return out + 0.1 * pink(rng, n) / np.std(pink(rng, n))


def bursts(rng, n, rate, count):
    out = np.zeros(n)
    noise = pink(rng, n)
    noise /= np.std(noise)
    for _ in range(count):
        start = rng.integers(0, n)
        attack = int(rate * rng.uniform(0.005, 0.05))
        decay = int(rate * rng.uniform(0.2, 1.0))
        end = min(n, start + attack + decay)
        envelope = np.concatenate([np.linspace(0, 1, attack), np.exp(-np.arange(decay) / (decay / 4))])
        out[start:end] += noise[start:end] * envelope[:end - start] * 0.3
    return out


def main():
    kind, seed, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 15.0
    rate = int(sys.argv[5]) if len(sys.argv) > 5 else 44100
    n = int(seconds * rate)
    channels = []
    for channel in range(2):
        rng = np.random.default_rng([seed, channel, sum(map(ord, kind))])
        if kind == "plucks":
            x = plucks(rng, n, rate, int(3 * seconds)) + cymbals(rng, n, rate, int(seconds))
        elif kind == "chirps":
            x = chirps(rng, n, rate, max(1, int(seconds / 3)))
        elif kind == "mixture":
            x = (plucks(rng, n, rate, int(2 * seconds)) + cymbals(rng, n, rate, int(seconds / 2)) +
                 0.5 * chirps(rng, n, rate, max(1, int(seconds / 5))) + bursts(rng, n, rate, int(2 * seconds)))
        else:
            raise SystemExit(f"unknown kind {kind}")
        channels.append(x)
    audio = np.stack(channels, axis=1)
    audio *= 0.7 / max(1e-9, np.max(np.abs(audio)))
    # 16 bits with triangular dither, as a sound editor writes them.
    rng = np.random.default_rng([seed, 99])
    dither = rng.uniform(-0.5, 0.5, audio.shape) + rng.uniform(-0.5, 0.5, audio.shape)
    pcm = np.clip(np.round(audio * 32767 + dither), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(pcm.tobytes())


if __name__ == "__main__":
    main()
