#!/usr/bin/python3
"""Draws the media of the demo Lounge chat's bubble rows (backend/sql/seed_demo_bubbles.sql).

    tools/make_demo_bubble_media.py [STORAGE_DIR]

Writes backend/demo/storage/attachments/demo/bubbles/... (or below STORAGE_DIR): three pictures
of a harbour walk, a portrait moment picture, a two-second MJPEG clip, a one-page PDF of meetup
notes and a short synthesised jingle. Needs python3-cairo, python3-pil and `lame` (Debian
packages); the files are committed, so this runs only when one changes. Deterministic.
"""

import io
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

from PIL import Image

from drawing import canvas, circle, fill_rounded, paint_gradient, rgb, sparkle


def to_image(surface):
    return Image.frombuffer("RGBA", (surface.get_width(), surface.get_height()),
                            bytes(surface.get_data()), "raw", "BGRa", surface.get_stride(), 1)


def target(root, name):
    path = os.path.join(root, "attachments", "demo", "bubbles", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def report(path):
    print(path, os.path.getsize(path), "bytes")


def save_jpeg(surface, path):
    to_image(surface).convert("RGB").save(path, quality=78, optimize=True)
    report(path)


def waves(ctx, width, height, base, colours, amplitude=18, phase=0.0):
    for i, colour in enumerate(colours):
        ctx.move_to(0, height)
        for x in range(0, width + 1, 16):
            ctx.line_to(x, base + i * 34 + amplitude * math.sin(x / 90 + i * 1.3 + phase))
        ctx.line_to(width, height)
        ctx.close_path()
        ctx.set_source_rgba(*rgb(colour))
        ctx.fill()


def harbour(phase=0.0, size=(800, 600)):
    w, h = size
    surface, ctx = canvas(w, h)
    paint_gradient(ctx, w, h, rgb("#7dd3fc"), rgb("#fde68a"))
    circle(ctx, w * 0.72, h * 0.3, h * 0.09, rgb("#fff7ed"))
    # Boats: hulls and sails on the water line.
    for i, x in enumerate((0.2, 0.45, 0.62)):
        bx = w * x + 14 * math.sin(phase + i)
        fill_rounded(ctx, bx, h * 0.55, w * 0.12, h * 0.05, 8, rgb("#7c2d12"))
        ctx.move_to(bx + w * 0.06, h * 0.55)
        ctx.line_to(bx + w * 0.06, h * 0.36)
        ctx.line_to(bx + w * 0.11, h * 0.53)
        ctx.close_path()
        ctx.set_source_rgba(*rgb("#ffffff"))
        ctx.fill()
    waves(ctx, w, h, h * 0.6, ["#0ea5e9", "#0369a1", "#0c4a6e"], phase=phase)
    return surface


def market():
    surface, ctx = canvas(800, 600)
    paint_gradient(ctx, 800, 600, rgb("#fef3c7"), rgb("#fdba74"))
    colours = ["#ef4444", "#f59e0b", "#10b981", "#3b82f6", "#a855f7"]
    for i, colour in enumerate(colours):
        x = 40 + i * 150
        # Stall awnings in stripes over crates of fruit.
        for s in range(4):
            fill_rounded(ctx, x + s * 32, 160, 30, 70, 6, rgb(colour if s % 2 == 0 else "#ffffff"))
        fill_rounded(ctx, x, 300, 128, 120, 10, rgb("#92400e"))
        for f in range(6):
            circle(ctx, x + 20 + (f % 3) * 44, 330 + (f // 3) * 40, 16, rgb(colours[(i + f) % 5]))
    return surface


def lanterns():
    surface, ctx = canvas(800, 600)
    paint_gradient(ctx, 800, 600, rgb("#1e1b4b"), rgb("#4c1d95"))
    for i in range(9):
        x = 60 + i * 85
        y = 140 + 60 * math.sin(i * 0.9)
        ctx.set_source_rgba(*rgb("#fbbf24", 0.25))
        ctx.arc(x, y, 44, 0, 2 * math.pi)
        ctx.fill()
        fill_rounded(ctx, x - 18, y - 26, 36, 52, 14, rgb(["#f97316", "#facc15", "#fb7185"][i % 3]))
    for i in range(20):
        sparkle(ctx, (i * 97) % 800, 420 + (i * 53) % 160, 6, rgb("#fde68a"))
    return surface


def golden_hour():
    surface, ctx = canvas(540, 960)
    paint_gradient(ctx, 540, 960, rgb("#f97316"), rgb("#7c3aed"))
    circle(ctx, 270, 520, 120, rgb("#fde68a"))
    waves(ctx, 540, 960, 600, ["#be185d", "#6d28d9", "#312e81"], amplitude=26)
    return surface


def mjpeg_avi(frames, fps, path):
    """A minimal RIFF AVI holding one MJPEG video stream."""
    jpegs = []
    for surface in frames:
        buffer = io.BytesIO()
        to_image(surface).convert("RGB").save(buffer, "JPEG", quality=70)
        jpegs.append(buffer.getvalue())
    width, height = frames[0].get_width(), frames[0].get_height()

    def chunk(tag, data):
        pad = b"\0" if len(data) % 2 else b""
        return tag + struct.pack("<I", len(data)) + data + pad

    def listing(tag, data):
        return b"LIST" + struct.pack("<I", len(data) + 4) + tag + data

    largest = max(len(j) for j in jpegs)
    avih = struct.pack("<IIIIIIIIII4I", 1000000 // fps, largest * fps, 0, 0x10, len(jpegs), 0, 1,
                       largest, width, height, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"MJPG", 0, 0, 0, 0, 1, fps, 0,
                       len(jpegs), largest, 0xFFFFFFFF, 0, 0, 0, width, height)
    strf = struct.pack("<IiiHH4sIiiII", 40, width, height, 1, 24, b"MJPG", width * height * 3,
                       0, 0, 0, 0)
    header = listing(b"hdrl", chunk(b"avih", avih) +
                     listing(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_data = b""
    index = b""
    for jpeg in jpegs:
        offset = len(movi_data) + 4
        movi_data += chunk(b"00dc", jpeg)
        index += struct.pack("<4sIII", b"00dc", 0x10, offset, len(jpeg))
    body = b"AVI " + header + listing(b"movi", movi_data) + chunk(b"idx1", index)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    report(path)


def notes_pdf(path):
    """One A5 page of meetup notes in the standard Helvetica face."""
    lines = ["Lounge meetup notes", "", "Friday 18:00 at the pier cafe",
             "Bring: ideas for the spring event", "Next: vote in the chat poll"]
    text = "BT /F1 16 Tf 40 540 Td 22 TL " + " ".join(
        "(%s) '" % line.replace("(", "\\(").replace(")", "\\)") for line in lines) + " ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text.encode("latin-1")),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    with open(path, "wb") as file:
        file.write(out)
    report(path)


def jingle(path):
    """Four seconds of a bright four-note arpeggio, encoded as a small MP3."""
    rate = 22050
    notes = [523.25, 659.25, 783.99, 1046.5]
    samples = []
    for n in range(rate * 4):
        t = n / rate
        note = notes[int(t * 4) % 4]
        within = (t * 4) % 1
        envelope = math.exp(-within * 3.5)
        value = math.sin(2 * math.pi * note * t) + 0.3 * math.sin(4 * math.pi * note * t)
        samples.append(int(max(-1, min(1, value * 0.3 * envelope)) * 32767))
    with tempfile.TemporaryDirectory() as scratch:
        wav = os.path.join(scratch, "jingle.wav")
        with wave.open(wav, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(rate)
            out.writeframes(b"".join(struct.pack("<h", s) for s in samples))
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "32", "--noreplaygain", wav, path],
                       check=True)
    report(path)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "backend", "demo", "storage")
    save_jpeg(harbour(), target(root, "harbour.jpg"))
    save_jpeg(market(), target(root, "market.jpg"))
    save_jpeg(lanterns(), target(root, "lanterns.jpg"))
    save_jpeg(golden_hour(), target(root, "golden_hour.jpg"))
    mjpeg_avi([harbour(i / 20 * 2 * math.pi, (320, 240)) for i in range(20)], 10,
              target(root, "harbour_clip.avi"))
    notes_pdf(target(root, "meetup-notes.pdf"))
    jingle(target(root, "lounge-jingle.mp3"))


if __name__ == "__main__":
    main()
