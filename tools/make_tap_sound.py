#!/usr/bin/env python3
"""Synthesises the moment viewer's "Monetize" tap sound and encodes it to MP3.

    tools/make_tap_sound.py [ASSETS_DIR]

Writes app/assets/sounds/default.mp3 (or below ASSETS_DIR): a short, bright two-note chime.
Uses the synthesis helpers of tools/make_meme_sounds.py and the `lame` encoder; the MP3 is
committed, so this runs only when the sound changes.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_meme_sounds import at, constant, decay, mix, silence, tone, write_wav  # noqa: E402


def tap_chime():
    first = tone(constant(1318.5), 0.18, "sine", 0.6, decay(18))
    second = tone(constant(1975.5), 0.22, "sine", 0.5, decay(14))
    return mix(first, at(0.06, second)) + silence(0.05)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "app", "assets")
    target = os.path.join(root, "sounds", "default.mp3")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        wav = os.path.join(scratch, "tap.wav")
        write_wav(wav, tap_chime())
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", wav, target], check=True)
    print(f"{target}: {os.path.getsize(target)} bytes")


if __name__ == "__main__":
    main()
