#!/usr/bin/env python3
"""Writes the program's two ring tones (16 kHz mono, 16-bit PCM WAV).

incoming.wav: a rising three-note chime twice, then a rest (one loop, 3 s).
ringback.wav: a soft two-tone burr for 1.2 s, then 2.8 s of silence (4 s).
Run from the repository root: python3 tools/sounds/make_sounds.py
"""
import math
import struct
import wave

RATE = 16000


def tone(freqs, seconds, volume=0.3, attack=0.02, release=0.08):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack, (seconds - t) / release)
        v = sum(math.sin(2 * math.pi * f * t) for f in freqs) / len(freqs)
        out.append(volume * max(0.0, env) * v)
    return out


def rest(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def main():
    chime = []
    for _ in range(2):
        for f in (659.25, 783.99, 1046.5):
            chime += tone([f, f * 2.0], 0.16, 0.35, release=0.12)
            chime += rest(0.04)
        chime += rest(0.3)
    chime += rest(3.0 - len(chime) / RATE)
    write("app/media/sounds/incoming.wav", chime)
    burr = tone([400.0, 450.0], 1.2, 0.25, attack=0.05, release=0.1) + rest(2.8)
    write("app/media/sounds/ringback.wav", burr)


if __name__ == "__main__":
    main()
