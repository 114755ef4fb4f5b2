#!/usr/bin/python3
"""Writes a generated General MIDI piece, the same for the same seed and style.

    midi.py STYLE SEED OUT.mid [SECONDS]

STYLE is one of
  band     drums (kick, snare, hi-hats, crash and ride cymbals), bass, piano chords and a bright
           lead: music-like material with energy up to the top of the band
  drums    the drum kit alone, busy cymbals
  piano    a soft piano alone, low register, low velocities: naturally dull
  strings  slow strings, low velocities: naturally dull
  bass     a bass line alone: naturally dull
"""
import random
import sys

import mido

TICKS = 480


def note(track, channel, pitch, velocity, start, length, events):
    events.append((start, mido.Message("note_on", channel=channel, note=pitch, velocity=velocity)))
    events.append((start + length, mido.Message("note_off", channel=channel, note=pitch, velocity=0)))


def flush(track, events):
    now = 0
    for time, message in sorted(events, key=lambda e: (e[0], e[1].type == "note_on")):
        track.append(message.copy(time=time - now))
        now = time


def piece(style, seed, seconds):
    rng = random.Random(f"{style}-{seed}")
    tempo = rng.choice([90, 100, 110, 120, 128, 140])
    beats = int(seconds * tempo / 60) + 1
    song = mido.MidiFile(ticks_per_beat=TICKS)
    track = mido.MidiTrack()
    song.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(tempo)))
    events = []
    root = rng.choice([36, 38, 40, 41, 43, 45])
    scale = [0, 2, 4, 5, 7, 9, 11]
    chords = [[0, 4, 7], [5, 9, 12], [7, 11, 14], [9, 12, 16]]
    if style in ("band", "drums"):
        crash = rng.choice([49, 57])
        for beat in range(beats):
            start = beat * TICKS
            if beat % 4 == 0:
                note(track, 9, 36, 110, start, TICKS // 2, events)
            if beat % 4 == 2:
                note(track, 9, 38, 100 + rng.randint(0, 20), start, TICKS // 2, events)
            for eighth in range(2):
                hat = 46 if rng.random() < 0.15 else 42
                note(track, 9, hat, 70 + rng.randint(0, 50), start + eighth * TICKS // 2, TICKS // 4, events)
            if beat % 8 == 0 or rng.random() < 0.08:
                note(track, 9, crash, 100 + rng.randint(0, 27), start, TICKS * 2, events)
            if style == "drums" and rng.random() < 0.5:
                note(track, 9, 51, 80 + rng.randint(0, 40), start + TICKS // 4, TICKS // 4, events)
    if style == "band":
        track.append(mido.Message("program_change", channel=0, program=rng.choice([0, 1, 4])))
        track.append(mido.Message("program_change", channel=1, program=rng.choice([33, 34, 38])))
        track.append(mido.Message("program_change", channel=2, program=rng.choice([80, 81, 62, 29])))
        for bar in range(beats // 4 + 1):
            chord = rng.choice(chords)
            for step in chord:
                note(track, 0, root + 24 + step, 80, bar * 4 * TICKS, 4 * TICKS - 10, events)
            for beat in range(4):
                note(track, 1, root + rng.choice([0, 7, 12]), 100, (bar * 4 + beat) * TICKS, TICKS - 20, events)
        for beat in range(beats):
            if rng.random() < 0.7:
                pitch = root + 36 + scale[rng.randrange(len(scale))] + 12 * rng.randint(0, 1)
                note(track, 2, pitch, 90 + rng.randint(0, 30), beat * TICKS, TICKS // 2, events)
    if style == "piano":
        track.append(mido.Message("program_change", channel=0, program=0))
        for beat in range(beats):
            pitch = root + 12 + scale[rng.randrange(len(scale))] + 12 * rng.randint(0, 1)
            note(track, 0, pitch, 20 + rng.randint(0, 20), beat * TICKS, TICKS * 2, events)
    if style == "strings":
        track.append(mido.Message("program_change", channel=0, program=rng.choice([48, 49, 89])))
        for bar in range(beats // 4 + 1):
            for step in rng.choice(chords):
                note(track, 0, root + 12 + step, 35 + rng.randint(0, 15), bar * 4 * TICKS, 4 * TICKS, events)
    if style == "bass":
        track.append(mido.Message("program_change", channel=0, program=rng.choice([32, 33, 35])))
        for beat in range(2 * beats):
            pitch = root + rng.choice([0, 3, 5, 7, 10, 12])
            note(track, 0, pitch, 60 + rng.randint(0, 30), beat * TICKS // 2, TICKS // 2 - 20, events)
    flush(track, events)
    return song


def main():
    style, seed, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 20.0
    piece(style, seed, seconds).save(out)


if __name__ == "__main__":
    main()
