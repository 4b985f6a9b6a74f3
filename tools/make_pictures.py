#!/usr/bin/python3
"""Draws the application's pictures: the navigation bar's house, the branding panel's home screen
preview and the two upcoming-features pictures.

    tools/make_pictures.py [ASSETS_DIR]

Writes white_home.png, black_home.png, home_screen.png, aimanager.png and bug_fix.png into
app/assets (or ASSETS_DIR). Needs python3-cairo and python3-pil (Debian packages); the PNGs are
committed, so this runs only when a picture changes. The output is deterministic.
"""

import math
import os
import sys

from PIL import Image

from drawing import (canvas, chat_bubble, circle, fill_rounded, linear, paint_gradient, person,
                     rgb, rounded_rect, sparkle)


def save(surface, path, colours=None):
    """Writes the surface as PNG; colours > 0 reduces it to a palette to keep the file small."""
    image = Image.frombuffer("RGBA", (surface.get_width(), surface.get_height()),
                             bytes(surface.get_data()), "raw", "BGRa", surface.get_stride(), 1)
    if colours:
        image = image.quantize(colors=colours, method=Image.Quantize.FASTOCTREE,
                               dither=Image.Dither.FLOYDSTEINBERG)
    image.save(path, optimize=True)
    print(path, os.path.getsize(path), "bytes")


def house(colour):
    """96 x 96: a house with a pitched, rounded roof, a chimney and a door cut out."""
    surface, ctx = canvas(96, 96)
    ctx.set_line_join(1)  # round
    ctx.set_source_rgba(*colour)
    ctx.rectangle(62, 16, 10, 22)  # chimney
    ctx.fill()
    ctx.move_to(48, 10)
    ctx.line_to(88, 44)
    ctx.line_to(78, 44)
    ctx.line_to(78, 80)
    ctx.line_to(18, 80)
    ctx.line_to(18, 44)
    ctx.line_to(8, 44)
    ctx.close_path()
    ctx.set_line_width(6)
    ctx.stroke_preserve()
    ctx.fill()
    # The door is cut out of the body so the bar's colour shows through.
    ctx.set_operator(0)  # clear
    rounded_rect(ctx, 40, 54, 16, 30, 6)
    ctx.fill()
    return surface


def window_frame(ctx, x, y, w, h):
    ctx.save()
    for spread, alpha in [(18, 0.05), (10, 0.08), (4, 0.12)]:
        fill_rounded(ctx, x - spread / 2, y - spread / 4, w + spread, h + spread, 26 + spread / 2,
                     rgb("#000000", alpha))
    fill_rounded(ctx, x, y, w, h, 22, rgb("#0f1117"))
    ctx.restore()


def home_screen():
    """960 x 600: the desktop home window, communities on the left and a chat on the right."""
    width, height = 960, 600
    surface, ctx = canvas(width, height)
    window_frame(ctx, 20, 16, 920, 560)
    for i, colour in enumerate(["#ff5f57", "#febc2e", "#28c840"]):
        circle(ctx, 48 + i * 20, 40, 6, rgb(colour))
    # Left pane: search bar, carousel card, community rows, navigation bar.
    ctx.save()
    rounded_rect(ctx, 40, 62, 340, 40, 20)
    ctx.set_source(linear(40, 0, 380, 0, rgb("#ff6ec4"), rgb("#45c4b0"), rgb("#f9a825")))
    ctx.fill()
    fill_rounded(ctx, 42, 64, 336, 36, 18, rgb("#18181c"))
    circle(ctx, 62, 82, 9, rgb("#e94d8a"))
    fill_rounded(ctx, 80, 78, 150, 8, 4, rgb("#ffffff", 0.25))
    ctx.restore()
    rounded_rect(ctx, 40, 116, 340, 150, 18)
    ctx.set_source(linear(40, 116, 380, 266, rgb("#ff5fa2"), rgb("#7b5cff")))
    ctx.fill()
    for i, (cx, colour) in enumerate([(120, "#ffd166"), (160, "#9fe1ff"), (200, "#ffffff")]):
        person(ctx, cx, 200, 60, rgb(colour, 0.9))
    chat_bubble(ctx, 250, 150, 90, 40, rgb("#ffffff", 0.95), dots=rgb("#7b5cff"))
    fill_rounded(ctx, 60, 236, 120, 10, 5, rgb("#ffffff", 0.85))
    avatars = ["#4ca6ff", "#ff8a3d", "#22c55e", "#c084fc"]
    for i, colour in enumerate(avatars):
        y = 290 + i * 56
        circle(ctx, 64, y + 20, 20, rgb(colour))
        person(ctx, 64, y + 22, 26, rgb("#ffffff", 0.85))
        fill_rounded(ctx, 96, y + 8, 150 - i * 18, 10, 5, rgb("#ffffff", 0.85))
        fill_rounded(ctx, 96, y + 26, 220 - i * 24, 8, 4, rgb("#ffffff", 0.3))
        if i < 2:
            circle(ctx, 360, y + 20, 5, rgb("#ff3b30"))
    # Navigation bar: the arc with the house and the coin.
    ctx.save()
    ctx.rectangle(40, 520, 340, 40)
    ctx.clip()
    ctx.arc(210, 760, 250, 0, 2 * math.pi)
    ctx.set_source_rgba(*rgb("#1c1f27"))
    ctx.fill()
    ctx.restore()
    ctx.move_to(210, 528)
    for dx, dy in [(14, 12), (10, 12), (10, 26), (-10, 26), (-10, 12), (-14, 12)]:
        ctx.line_to(210 + dx, 528 + dy)
    ctx.close_path()
    ctx.set_source_rgba(*rgb("#ffffff"))
    ctx.fill()
    circle(ctx, 290, 546, 11, rgb("#ffc83d", 0.6))
    # Divider and right pane: a conversation and the composer.
    ctx.rectangle(398, 56, 2, 508)
    ctx.set_source_rgba(*rgb("#ffffff", 0.06))
    ctx.fill()
    fill_rounded(ctx, 420, 60, 500, 44, 14, rgb("#16181f"))
    circle(ctx, 446, 82, 14, rgb("#ff5fa2"))
    fill_rounded(ctx, 470, 76, 140, 12, 6, rgb("#ffffff", 0.8))
    messages = [(False, 220, 44), (True, 180, 44), (False, 260, 64), (True, 140, 44),
                (False, 200, 44)]
    y = 124
    for mine, w, h in messages:
        x = 900 - w if mine else 440
        fill_rounded(ctx, x, y, w, h, 18, rgb("#4ca6ff") if mine else rgb("#23262f"))
        lines = 2 if h > 50 else 1
        for line in range(lines):
            fill_rounded(ctx, x + 16, y + 16 + line * 18, w - 32 - line * 40, 10, 5,
                         rgb("#ffffff", 0.85 if mine else 0.6))
        y += h + 16
    fill_rounded(ctx, 420, 512, 500, 44, 22, rgb("#1d2029"))
    fill_rounded(ctx, 444, 529, 180, 10, 5, rgb("#ffffff", 0.25))
    circle(ctx, 896, 534, 16, rgb("#4ca6ff"))
    return surface


def gear(ctx, x, y, radius, colour, teeth=8):
    # Drawn in a group of its own so the hole clears only the gear.
    ctx.push_group()
    ctx.save()
    ctx.translate(x, y)
    for i in range(teeth):
        ctx.save()
        ctx.rotate(2 * math.pi * i / teeth)
        ctx.rectangle(-radius * 0.18, -radius * 1.25, radius * 0.36, radius * 0.5)
        ctx.restore()
    ctx.arc(0, 0, radius, 0, 2 * math.pi)
    ctx.set_source_rgba(*colour)
    ctx.fill()
    ctx.arc(0, 0, radius * 0.42, 0, 2 * math.pi)
    ctx.set_operator(0)
    ctx.fill()
    ctx.restore()
    ctx.pop_group_to_source()
    ctx.paint()


def ai_manager():
    """1200 x 800: a workspace where an assistant hub wires members, rules and settings."""
    width, height = 1200, 800
    surface, ctx = canvas(width, height)
    paint_gradient(ctx, width, height, rgb("#3b1f8f"), rgb("#12092e"), diagonal=True)
    for x, y, r, colour in [(160, 140, 260, "#7b5cff"), (1050, 200, 300, "#ff5fa2"),
                            (600, 760, 360, "#3fb6ff")]:
        circle(ctx, x, y, r, rgb(colour, 0.18))
    hub = (600, 380)
    nodes = [(330, 220, "#ffd166"), (870, 210, "#9fe1ff"), (300, 520, "#22c55e"),
             (900, 540, "#ff8cc6"), (600, 640, "#c084fc")]
    ctx.set_line_width(6)
    for x, y, _ in nodes:
        ctx.move_to(*hub)
        ctx.line_to(x, y)
        ctx.set_source_rgba(*rgb("#ffffff", 0.35))
        ctx.stroke()
    for x, y, colour in nodes:
        circle(ctx, x, y, 58, rgb("#ffffff", 0.12))
        circle(ctx, x, y, 46, rgb(colour))
        person(ctx, x, y + 4, 64, rgb("#1b1240", 0.85))
    circle(ctx, *hub, 120, rgb("#ffffff", 0.1))
    circle(ctx, *hub, 92, rgb("#ffffff"))
    circle(ctx, *hub, 80, rgb("#e94d8a"))
    sparkle(ctx, hub[0], hub[1], 44, rgb("#ffffff"))
    sparkle(ctx, hub[0] + 40, hub[1] - 40, 14, rgb("#ffd166"))
    gear(ctx, 140, 660, 46, rgb("#ffffff", 0.25))
    gear(ctx, 1070, 640, 36, rgb("#ffffff", 0.25))
    gear(ctx, 1010, 420, 24, rgb("#ffffff", 0.18))
    # A rule card with two switches.
    fill_rounded(ctx, 80, 300, 150, 110, 18, rgb("#ffffff", 0.14))
    for i, on in enumerate([True, False]):
        fill_rounded(ctx, 100, 322 + i * 46, 56, 28, 14, rgb("#22c55e") if on else rgb("#ffffff", 0.3))
        circle(ctx, 142 if on else 114, 336 + i * 46, 11, rgb("#ffffff"))
        fill_rounded(ctx, 168, 331 + i * 46, 44, 10, 5, rgb("#ffffff", 0.6))
    return surface


def bug_fix():
    """1200 x 800: a bug under a wrench, with a star badge and a ribbon for themed events."""
    width, height = 1200, 800
    surface, ctx = canvas(width, height)
    paint_gradient(ctx, width, height, rgb("#0f766e"), rgb("#062925"), diagonal=True)
    for x, y, r, colour in [(200, 160, 280, "#2dd4bf"), (1000, 620, 320, "#f59e0b")]:
        circle(ctx, x, y, r, rgb(colour, 0.16))
    cx, cy = 560, 400
    ctx.set_line_cap(1)
    ctx.set_line_width(14)
    ctx.set_source_rgba(*rgb("#1f2937"))
    for side in (-1, 1):
        for i, dy in enumerate((-60, 0, 60)):
            ctx.move_to(cx + side * 80, cy + dy)
            ctx.line_to(cx + side * 170, cy + dy + (i - 1) * 40 - 20)
        ctx.move_to(cx + side * 30, cy - 150)
        ctx.curve_to(cx + side * 50, cy - 220, cx + side * 100, cy - 230, cx + side * 120, cy - 210)
    ctx.stroke()
    ctx.save()
    ctx.translate(cx, cy + 20)
    ctx.scale(110, 150)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(*rgb("#ef4444"))
    ctx.fill()
    circle(ctx, cx, cy - 130, 62, rgb("#1f2937"))
    ctx.rectangle(cx - 4, cy - 120, 8, 290)
    ctx.set_source_rgba(*rgb("#1f2937"))
    ctx.fill()
    for x, y, r in [(-50, -30, 22), (50, 10, 26), (-40, 80, 20), (45, 100, 16)]:
        circle(ctx, cx + x, cy + y, r, rgb("#1f2937"))
    # The wrench across the bug.
    ctx.push_group()
    ctx.save()
    ctx.translate(cx + 20, cy + 10)
    ctx.rotate(-math.pi / 4)
    fill_rounded(ctx, -260, -26, 400, 52, 26, rgb("#e5e7eb"))
    circle(ctx, 170, 0, 70, rgb("#e5e7eb"))
    ctx.rectangle(160, -30, 90, 60)
    ctx.set_operator(0)
    ctx.fill()
    ctx.restore()
    ctx.pop_group_to_source()
    ctx.paint()
    # A star badge and a ribbon.
    bx, by = 930, 260
    circle(ctx, bx, by, 90, rgb("#f59e0b"))
    circle(ctx, bx, by, 72, rgb("#fbbf24"))
    ctx.move_to(bx, by - 50)
    for i in range(1, 10):
        angle = -math.pi / 2 + i * math.pi / 5
        r = 50 if i % 2 == 0 else 22
        ctx.line_to(bx + r * math.cos(angle), by + r * math.sin(angle))
    ctx.close_path()
    ctx.set_source_rgba(*rgb("#ffffff"))
    ctx.fill()
    for side in (-1, 1):
        ctx.move_to(bx + side * 20, by + 80)
        ctx.line_to(bx + side * 60, by + 200)
        ctx.line_to(bx + side * 30, by + 180)
        ctx.line_to(bx + side * 10, by + 210)
        ctx.close_path()
        ctx.set_source_rgba(*rgb("#e94d8a"))
        ctx.fill()
    for x, y, s in [(250, 250, 26), (330, 600, 18), (820, 560, 22), (1080, 120, 16)]:
        sparkle(ctx, x, y, s, rgb("#ffffff", 0.9))
    return surface


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "app", "assets")
    save(house(rgb("#ffffff")), os.path.join(assets, "white_home.png"))
    save(house(rgb("#000000")), os.path.join(assets, "black_home.png"))
    save(home_screen(), os.path.join(assets, "home_screen.png"), colours=128)
    save(ai_manager(), os.path.join(assets, "aimanager.png"), colours=128)
    save(bug_fix(), os.path.join(assets, "bug_fix.png"), colours=128)


if __name__ == "__main__":
    main()
