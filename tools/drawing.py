"""Small cairo helpers shared by the picture scripts (python3-cairo)."""

import math

import cairo


def rgb(hex_colour, alpha=1.0):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4)) + (alpha,)


def canvas(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    return surface, cairo.Context(surface)


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def fill_rounded(ctx, x, y, w, h, r, colour):
    rounded_rect(ctx, x, y, w, h, r)
    ctx.set_source_rgba(*colour)
    ctx.fill()


def circle(ctx, x, y, r, colour):
    ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.set_source_rgba(*colour)
    ctx.fill()


def linear(x0, y0, x1, y1, *stops):
    """stops: colours spread evenly from (x0, y0) to (x1, y1)."""
    gradient = cairo.LinearGradient(x0, y0, x1, y1)
    for i, colour in enumerate(stops):
        gradient.add_color_stop_rgba(i / max(1, len(stops) - 1), *colour)
    return gradient


def paint_gradient(ctx, width, height, top, bottom, diagonal=False):
    ctx.rectangle(0, 0, width, height)
    ctx.set_source(linear(0, 0, width if diagonal else 0, height, top, bottom))
    ctx.fill()


def sparkle(ctx, x, y, size, colour):
    k = size / 7
    ctx.move_to(x, y - size)
    for dx, dy in [(k, -k), (size, 0), (k, k), (0, size), (-k, k), (-size, 0), (-k, -k)]:
        ctx.line_to(x + dx, y + dy)
    ctx.close_path()
    ctx.set_source_rgba(*colour)
    ctx.fill()


def person(ctx, cx, cy, size, colour):
    """A head and shoulders, size = the figure's height."""
    circle(ctx, cx, cy - size * 0.22, size * 0.2, colour)
    ctx.save()
    ctx.translate(cx, cy + size * 0.38)
    ctx.scale(size * 0.36, size * 0.3)
    ctx.arc(0, 0, 1, math.pi, 2 * math.pi)
    ctx.restore()
    ctx.close_path()
    ctx.set_source_rgba(*colour)
    ctx.fill()


def chat_bubble(ctx, x, y, w, h, colour, dots=None, tail_left=True):
    rounded_rect(ctx, x, y, w, h, h / 2)
    tail_x = x + w * (0.22 if tail_left else 0.78)
    ctx.move_to(tail_x - h * 0.18, y + h * 0.8)
    ctx.line_to(tail_x - (h * 0.1 if tail_left else -h * 0.1), y + h * 1.25)
    ctx.line_to(tail_x + h * 0.18, y + h * 0.8)
    ctx.close_path()
    ctx.set_source_rgba(*colour)
    ctx.fill()
    if dots:
        for i in range(3):
            circle(ctx, x + w / 2 + (i - 1) * h * 0.32, y + h / 2, h * 0.1, dots)
