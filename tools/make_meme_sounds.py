#!/usr/bin/env python3
"""Synthesises the meme sound effects of the library sheet and encodes them to MP3.

    tools/make_meme_sounds.py [ASSETS_DIR]

Writes app/assets/meme-call-soundboard/*.mp3 and app/assets/meme_call_soundboard_2/*.mp3 (or
below ASSETS_DIR). Needs only the Python standard library and the `lame` encoder; the MP3s are
committed, so this runs only when a sound changes. The output is deterministic.
"""

import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def tone(freq_at, seconds, wave_shape="sine", volume=1.0, envelope=None):
    """A tone whose frequency follows freq_at(t); envelope(t, seconds) shapes its loudness."""
    samples = []
    phase = 0.0
    count = int(seconds * RATE)
    for i in range(count):
        t = i / RATE
        phase += 2 * math.pi * freq_at(t) / RATE
        if wave_shape == "sine":
            value = math.sin(phase)
        elif wave_shape == "square":
            value = 1.0 if math.sin(phase) >= 0 else -1.0
        elif wave_shape == "saw":
            value = 2.0 * ((phase / (2 * math.pi)) % 1.0) - 1.0
        else:  # brass-like: a few harmonics
            value = sum(math.sin(phase * k) / k for k in range(1, 6))
        gain = envelope(t, seconds) if envelope else 1.0
        samples.append(value * gain * volume)
    return samples


def noise(seconds, volume=1.0, envelope=None, seed=7):
    rng = random.Random(seed)
    count = int(seconds * RATE)
    return [
        rng.uniform(-1, 1) * volume * (envelope(i / RATE, seconds) if envelope else 1.0)
        for i in range(count)
    ]


def adsr(attack=0.01, release=0.05):
    def shape(t, length):
        if t < attack:
            return t / attack
        if t > length - release:
            return max(0.0, (length - t) / release)
        return 1.0

    return shape


def decay(rate):
    return lambda t, _length: math.exp(-rate * t)


def mix(*tracks):
    length = max(len(track) for track in tracks)
    out = [0.0] * length
    for track in tracks:
        for i, value in enumerate(track):
            out[i] += value
    return out


def at(seconds, track):
    return silence(seconds) + track


def constant(freq):
    return lambda _t: freq


def sad_trombone():
    notes = []
    for freq in (392.0, 370.0, 349.2):
        notes += tone(constant(freq), 0.33, "brass", 0.5, adsr(0.03, 0.08)) + silence(0.04)
    # The long last note wobbles.
    notes += tone(lambda t: 329.6 + 9 * math.sin(2 * math.pi * 6 * t), 0.85, "brass", 0.5,
                  adsr(0.03, 0.3))
    return notes


def air_horn():
    def chord(seconds):
        env = adsr(0.02, 0.05)
        return mix(*(tone(constant(f), seconds, "saw", 0.22, env) for f in (466.2, 587.3, 698.5)))

    return chord(0.22) + silence(0.06) + chord(0.22) + silence(0.06) + chord(0.8)


def boing():
    return tone(lambda t: 180 + 260 * t + 60 * math.sin(2 * math.pi * 14 * t), 0.8, "sine", 0.8,
                decay(4.0))


def rimshot():
    def drum(freq, start):
        body = tone(lambda t: freq * (1 + 0.6 * math.exp(-30 * t)), 0.25, "sine", 0.8, decay(18))
        return at(start, mix(body, noise(0.05, 0.3, decay(60), seed=int(freq))))

    cymbal = at(0.42, noise(0.8, 0.35, decay(5), seed=3))
    return mix(drum(200, 0.0), drum(140, 0.18), drum(120, 0.42), cymbal)


def slide_whistle():
    def freq(t):
        up = 500 + 1100 * (t / 0.6) if t < 0.6 else 1600 - 1100 * ((t - 0.6) / 0.6)
        return up + 12 * math.sin(2 * math.pi * 7 * t)

    return tone(freq, 1.2, "sine", 0.6, adsr(0.05, 0.1))


def record_scratch():
    rng = random.Random(11)
    samples = []
    for i in range(int(0.6 * RATE)):
        t = i / RATE
        # Noise whose "speed" swings back and forth, like a record pulled by hand.
        wobble = abs(math.sin(2 * math.pi * 3.3 * t))
        samples.append(rng.uniform(-1, 1) * 0.5 * wobble * math.exp(-1.5 * t))
    # Smooth it so the scratch sounds dull rather than hissing.
    out, last = [], 0.0
    for value in samples:
        last = 0.75 * last + 0.25 * value
        out.append(last * 2.5)
    return mix(out, tone(lambda t: 300 - 200 * t, 0.6, "saw", 0.15, decay(3)))


def cartoon_pop():
    return tone(lambda t: 900 * math.exp(-12 * t) + 200, 0.25, "sine", 0.9, decay(14)) + silence(
        0.25)


def crickets():
    track = []
    for chirp in range(6):
        pulses = []
        for _ in range(3):
            pulses += tone(constant(4400), 0.025, "sine", 0.35, adsr(0.004, 0.01)) + silence(0.015)
        track += pulses + silence(0.18 if chirp % 2 == 0 else 0.05)
    return track


def dramatic_chord():
    def hit(root, seconds):
        env = lambda t, length: min(1.0, t / 0.01) * math.exp(-1.2 * t) * min(1.0, (length - t) / 0.1)
        return mix(*(tone(constant(root * ratio), seconds, "brass", 0.2, env)
                     for ratio in (1.0, 1.19, 1.5, 2.0)))

    return hit(110.0, 0.3) + silence(0.1) + hit(103.8, 0.3) + silence(0.1) + hit(98.0, 1.2)


def tada_fanfare():
    track = []
    for freq in (523.3, 659.3, 784.0):
        track += tone(constant(freq), 0.14, "brass", 0.35, adsr(0.01, 0.03))
    track += tone(lambda t: 1046.5 + 8 * math.sin(2 * math.pi * 5 * t), 0.9, "brass", 0.35,
                  adsr(0.01, 0.3))
    return track


def wrong_buzzer():
    return tone(constant(110), 0.35, "square", 0.3, adsr(0.01, 0.03)) + silence(0.08) + tone(
        constant(98), 0.6, "square", 0.3, adsr(0.01, 0.1))


SOUNDS = {
    "meme-call-soundboard/sad-trombone.mp3": sad_trombone,
    "meme-call-soundboard/air_horn.mp3": air_horn,
    "meme-call-soundboard/boing.mp3": boing,
    "meme-call-soundboard/ba-dum-tss_rimshot.mp3": rimshot,
    "meme-call-soundboard/slide-whistle.mp3": slide_whistle,
    "meme-call-soundboard/record_scratch.mp3": record_scratch,
    "meme_call_soundboard_2/cartoon-pop.mp3": cartoon_pop,
    "meme_call_soundboard_2/awkward_crickets.mp3": crickets,
    "meme_call_soundboard_2/dun-dun-DUNNN.MP3": dramatic_chord,
    "meme_call_soundboard_2/tada-fanfare.mp3": tada_fanfare,
    "meme_call_soundboard_2/wrong_answer_buzzer.mp3": wrong_buzzer,
}


def write_wav(path, samples):
    peak = max(1e-9, max(abs(value) for value in samples))
    scale = 0.9 * 32767 / peak
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(value * scale)) for value in samples))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "app", "assets")
    with tempfile.TemporaryDirectory() as scratch:
        for name, make in SOUNDS.items():
            target = os.path.join(root, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            wav = os.path.join(scratch, "sound.wav")
            write_wav(wav, make())
            subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", wav, target], check=True)
            print(f"{name}: {os.path.getsize(target)} bytes")


if __name__ == "__main__":
    main()
