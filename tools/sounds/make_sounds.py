#!/usr/bin/env python3
"""Synthesises perumo's chimes and route-set sound from sine partials (no recorded
material) and writes them as WAV, MP3 (through lame) and MIDI under samples/sounds/.

Run from anywhere: python3 tools/sounds/make_sounds.py [OUT_DIR]
The MIDI files hold the same melodies as note events for a General MIDI player."""

import math
import os
import shutil
import struct
import subprocess
import sys
import wave

RATE = 44100
PEAK = 0.7  # about -3 dBFS, leaves room when sounds overlap


def midi_to_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12.0)


# A soft struck-bar tone: decaying partials, the upper ones dying first.
BELL = [(1.0, 1.00, 1.10), (2.0, 0.28, 0.55), (3.0, 0.10, 0.35),
        (4.16, 0.07, 0.22), (5.43, 0.04, 0.15)]
BEEP = [(1.0, 1.00, 0.05), (3.0, 0.15, 0.03)]


def render(notes, length, partials):
    """notes: (start seconds, midi note, loudness 0..1)."""
    n = int(length * RATE)
    buf = [0.0] * n
    attack = int(0.004 * RATE)
    for start, note, loud in notes:
        f0 = midi_to_hz(note)
        first = int(start * RATE)
        for ratio, amp, decay in partials:
            f = f0 * ratio
            if f >= RATE / 2:
                continue
            w = 2 * math.pi * f / RATE
            k = math.exp(-1.0 / (decay * RATE))
            env = loud * amp
            for i in range(first, n):
                j = i - first
                a = env * (j / attack if j < attack else 1.0)
                if a < 1e-5 and j > attack:
                    break
                buf[i] += a * math.sin(w * j)
                env *= k
    # fade the last 20 ms so nothing clicks at the end
    fade = int(0.02 * RATE)
    for i in range(max(0, n - fade), n):
        buf[i] *= (n - i) / fade
    top = max(abs(v) for v in buf) or 1.0
    return [int(round(v / top * PEAK * 32767)) for v in buf]


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def write_mp3(wav_path, mp3_path):
    lame = shutil.which("lame")
    if not lame:
        sys.exit("lame is needed for the MP3 files (scripts/setup.sh installs it)")
    subprocess.run([lame, "--quiet", "-b", "96", "-m", "m", wav_path, mp3_path], check=True)


def var_len(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, 0x80 | (v & 0x7F))
        v >>= 7
    return bytes(out)


def write_midi(path, notes, program, hold):
    """One track, 480 ticks a quarter at 120 bpm: 960 ticks a second."""
    tps = 960
    events = []
    for start, note, loud in notes:
        on = int(start * tps)
        events.append((on, 1, bytes([0x90, note, max(1, int(loud * 127))])))
        events.append((on + int(hold * tps), 0, bytes([0x80, note, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    track = bytearray()
    track += b"\x00\xff\x51\x03" + (500000).to_bytes(3, "big")  # 120 bpm
    track += b"\x00" + bytes([0xC0, program])
    track += b"\x00" + bytes([0xB0, 7, 127])  # channel volume: full
    now = 0
    for t, _, data in events:
        track += var_len(t - now) + data
        now = t
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


# name: (notes, length in seconds, partials, GM program for the MIDI file or None)
SOUNDS = {
    # the two-note door chime before an announcement
    "chime_pinpon": ([(0.0, 81, 1.0), (0.45, 77, 0.9)], 1.6, BELL, 9),
    # three rising notes, the other pre-announcement chime
    "chime_3tone": ([(0.0, 72, 0.9), (0.22, 76, 0.9), (0.44, 79, 1.0)], 1.5, BELL, 9),
    # three falling notes, for the end of the line
    "chime_down": ([(0.0, 79, 1.0), (0.22, 76, 0.9), (0.44, 72, 0.9)], 1.5, BELL, 9),
    # a short pip for a data step
    "step": ([(0.0, 88, 1.0)], 0.12, BEEP, None),
    # a click-like beep for a keypad key
    "key": ([(0.0, 96, 1.0)], 0.06, BEEP, None),
    # the passenger's stop button: a bright two-note ding, high then a fourth lower
    "stop_button": ([(0.0, 91, 1.0), (0.16, 86, 0.85)], 0.9, BELL, None),
    # the route-set sound: a quick rising arpeggio that rings out
    "routeset": ([(0.0, 72, 0.8), (0.09, 76, 0.8), (0.18, 79, 0.9), (0.27, 84, 1.0),
                  (0.27, 76, 0.5)], 1.4, BELL, 11),
}

MP3 = ["chime_pinpon", "chime_3tone", "routeset"]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "samples", "sounds")
    os.makedirs(out, exist_ok=True)
    for name, (notes, length, partials, program) in SOUNDS.items():
        wav = os.path.join(out, name + ".wav")
        write_wav(wav, render(notes, length, partials))
        if name in MP3:
            write_mp3(wav, os.path.join(out, name + ".mp3"))
        if program is not None:
            write_midi(os.path.join(out, name + ".mid"), notes, program, hold=min(0.8, length))
    print("wrote", out)


if __name__ == "__main__":
    main()
