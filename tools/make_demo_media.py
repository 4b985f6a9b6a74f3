#!/usr/bin/python3
"""Draws the pictures, GIFs and the voice note of the local backend's demo data.

    tools/make_demo_media.py [STORAGE_DIR]

Writes backend/demo/storage/BUCKET/demo/... (or below STORAGE_DIR); `scripts/localbackend up
--demo` puts every file there into the local storage under the same bucket and name. Needs
python3-cairo, python3-pil and the `lame` encoder (Debian packages); the files are committed, so
this runs only when one changes. The output is deterministic.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

from PIL import Image

from drawing import (canvas, chat_bubble, circle, fill_rounded, paint_gradient, person, rgb,
                     sparkle)


def to_image(surface):
    return Image.frombuffer("RGBA", (surface.get_width(), surface.get_height()),
                            bytes(surface.get_data()), "raw", "BGRa", surface.get_stride(), 1)


def target(root, bucket, name):
    path = os.path.join(root, bucket, "demo", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def report(path):
    print(path, os.path.getsize(path), "bytes")


def save_png(surface, path, colours=64):
    image = to_image(surface).quantize(colors=colours, method=Image.Quantize.FASTOCTREE)
    image.save(path, optimize=True)
    report(path)


def avatar(top, bottom, figure):
    surface, ctx = canvas(256, 256)
    paint_gradient(ctx, 256, 256, rgb(top), rgb(bottom), diagonal=True)
    person(ctx, 128, 140, 200, rgb(figure))
    return surface


def banner():
    surface, ctx = canvas(900, 300)
    paint_gradient(ctx, 900, 300, rgb("#ff9a8b"), rgb("#7b5cff"))
    for i, colour in enumerate(["#ffd166", "#ff5fa2", "#3b1f8f"]):
        ctx.move_to(0, 300)
        for x in range(0, 901, 30):
            ctx.line_to(x, 170 + i * 45 + 28 * math.sin(x / 120 + i * 1.7))
        ctx.line_to(900, 300)
        ctx.close_path()
        ctx.set_source_rgba(*rgb(colour, 0.55 + i * 0.15))
        ctx.fill()
    return surface


def lounge_icon(size):
    surface, ctx = canvas(*size)
    w, h = size
    paint_gradient(ctx, w, h, rgb("#ff5fa2"), rgb("#7b5cff"), diagonal=True)
    s = min(w, h)
    chat_bubble(ctx, w / 2 - s * 0.34, h / 2 - s * 0.26, s * 0.46, s * 0.26, rgb("#ffffff"),
                dots=rgb("#7b5cff"))
    chat_bubble(ctx, w / 2 - s * 0.06, h / 2 + s * 0.06, s * 0.4, s * 0.22, rgb("#ffd166"),
                dots=rgb("#7b5cff"), tail_left=False)
    return surface


def design_icon(size):
    surface, ctx = canvas(*size)
    w, h = size
    paint_gradient(ctx, w, h, rgb("#0f766e"), rgb("#1e3a8a"), diagonal=True)
    s = min(w, h) * 0.18
    colours = ["#f97316", "#facc15", "#22c55e", "#3b82f6", "#a855f7", "#ec4899"]
    for i, colour in enumerate(colours):
        col, row = i % 3, i // 3
        fill_rounded(ctx, w / 2 + (col - 1.5) * s * 1.25 + s * 0.1, h / 2 + (row - 1) * s * 1.25,
                     s, s, s * 0.25, rgb(colour))
    return surface


def sunset():
    surface, ctx = canvas(800, 600)
    paint_gradient(ctx, 800, 600, rgb("#ff7e5f"), rgb("#feb47b"))
    circle(ctx, 400, 380, 110, rgb("#fff1c1"))
    for i, colour in enumerate(["#c0392b", "#8e2c48", "#4a1942"]):
        ctx.move_to(0, 600)
        for x in range(0, 801, 20):
            ctx.line_to(x, 400 + i * 60 + 40 * math.sin(x / (140 - i * 25) + i))
        ctx.line_to(800, 600)
        ctx.close_path()
        ctx.set_source_rgba(*rgb(colour))
        ctx.fill()
    # The office window frame around the view.
    ctx.set_line_width(28)
    ctx.set_source_rgba(*rgb("#2d2d34"))
    ctx.rectangle(14, 14, 772, 572)
    ctx.move_to(400, 14)
    ctx.line_to(400, 586)
    ctx.stroke()
    return surface


def palette():
    surface, ctx = canvas(800, 600)
    paint_gradient(ctx, 800, 600, rgb("#f8fafc"), rgb("#e2e8f0"))
    colours = ["#0f172a", "#1e3a8a", "#3b82f6", "#93c5fd", "#f97316", "#fde68a"]
    for i, colour in enumerate(colours):
        fill_rounded(ctx, 60 + i * 118, 160, 100, 280, 20, rgb(colour))
        fill_rounded(ctx, 60 + i * 118, 460, 100, 16, 8, rgb("#94a3b8"))
    return surface


def save_gif(frames, path, duration):
    images = [to_image(f).convert("RGB").quantize(colors=32, method=Image.Quantize.MEDIANCUT)
              for f in frames]
    images[0].save(path, save_all=True, append_images=images[1:], duration=duration, loop=0,
                   optimize=True)
    report(path)


def wave_frames():
    frames = []
    for i in range(8):
        surface, ctx = canvas(240, 180)
        paint_gradient(ctx, 240, 180, rgb("#7b5cff"), rgb("#ff5fa2"), diagonal=True)
        angle = math.sin(i / 8 * 2 * math.pi) * 0.5
        ctx.save()
        ctx.translate(120, 130)
        ctx.rotate(angle)
        fill_rounded(ctx, -28, -90, 56, 90, 26, rgb("#ffd166"))
        for f in range(4):
            fill_rounded(ctx, -28 + f * 14, -118, 12, 40, 6, rgb("#ffd166"))
        ctx.restore()
        frames.append(surface)
    return frames


def owl_frames():
    frames = []
    for i in range(8):
        surface, ctx = canvas(240, 180)
        paint_gradient(ctx, 240, 180, rgb("#1e1b4b"), rgb("#312e81"))
        circle(ctx, 200, 36, 18, rgb("#fef9c3"))
        circle(ctx, 120, 110, 62, rgb("#a16207"))
        blink = 0.15 if i in (5, 6) else 1.0
        for side in (-1, 1):
            circle(ctx, 120 + side * 26, 96, 22, rgb("#fef3c7"))
            ctx.save()
            ctx.translate(120 + side * 26, 96)
            ctx.scale(1, blink)
            circle(ctx, 0, 0, 10, rgb("#1f2937"))
            ctx.restore()
        ctx.move_to(112, 116)
        ctx.line_to(128, 116)
        ctx.line_to(120, 130)
        ctx.close_path()
        ctx.set_source_rgba(*rgb("#f59e0b"))
        ctx.fill()
        frames.append(surface)
    return frames


def confetti_frames():
    frames = []
    pieces = [(20 + (i * 53) % 200, (i * 37) % 180, ["#f97316", "#22c55e", "#3b82f6",
                                                     "#ec4899", "#facc15"][i % 5])
              for i in range(24)]
    for i in range(10):
        surface, ctx = canvas(240, 180)
        paint_gradient(ctx, 240, 180, rgb("#0f172a"), rgb("#1e293b"))
        for x, y, colour in pieces:
            ctx.save()
            ctx.translate(x, (y + i * 18) % 180)
            ctx.rotate(i * 0.6 + x)
            ctx.rectangle(-5, -3, 10, 6)
            ctx.set_source_rgba(*rgb(colour))
            ctx.fill()
            ctx.restore()
        sparkle(ctx, 120, 90, 26 + 6 * math.sin(i / 10 * 2 * math.pi), rgb("#ffffff"))
        frames.append(surface)
    return frames


def voice_note(path):
    """About three seconds of a rising and falling hum, like speech, encoded as a small MP3."""
    rate = 16000
    samples = []
    for n in range(int(rate * 3)):
        t = n / rate
        syllable = max(0.0, math.sin(t * math.pi * 3.2)) ** 0.6
        pitch = 170 + 40 * math.sin(t * 2.1)
        value = sum(math.sin(2 * math.pi * pitch * k * t) / k for k in (1, 2, 3))
        samples.append(int(max(-1, min(1, value * 0.35 * syllable)) * 32767))
    with tempfile.TemporaryDirectory() as scratch:
        wav = os.path.join(scratch, "voice.wav")
        with wave.open(wav, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(rate)
            out.writeframes(b"".join(struct.pack("<h", s) for s in samples))
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "24", "--noreplaygain", wav, path],
                       check=True)
    report(path)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "backend", "demo", "storage")
    public = "korvantis_public"
    for name, top, bottom, figure in [("ava", "#ff9a8b", "#ff5fa2", "#fff1f2"),
                                      ("ben", "#38bdf8", "#1e3a8a", "#e0f2fe"),
                                      ("dev", "#4ade80", "#166534", "#f0fdf4")]:
        save_png(avatar(top, bottom, figure), target(root, public, f"avatars/{name}.png"))
    save_png(banner(), target(root, public, "banners/ava.png"))
    save_png(lounge_icon((256, 256)), target(root, public, "communities/lounge.png"))
    save_png(lounge_icon((800, 400)), target(root, public, "communities/lounge_cover.png"))
    save_png(design_icon((256, 256)), target(root, public, "communities/design.png"))
    save_png(design_icon((800, 400)), target(root, public, "communities/design_cover.png"))

    path = target(root, "attachments", "messages/sunset.jpg")
    to_image(sunset()).convert("RGB").save(path, quality=80, optimize=True)
    report(path)
    save_png(palette(), target(root, "attachments", "messages/palette.png"), colours=32)
    save_gif(wave_frames(), target(root, "attachments", "gifs/wave.gif"), 90)
    save_gif(owl_frames(), target(root, "attachments", "gifs/owl.gif"), 160)
    save_gif(confetti_frames(), target(root, "attachments", "gifs/confetti.gif"), 80)
    voice_note(target(root, "voice-messages", "voice/hello.mp3"))


if __name__ == "__main__":
    main()
