#!/usr/bin/python3
"""Writes the hand-built Lottie animations of the program.

    tools/make_animations.py [ASSETS_DIR]

Writes them below app/assets/animations (login.json, Money.json, piggy.json, ...; or below
ASSETS_DIR). Standard library only; the JSON is committed, so this runs only when an animation
changes. Only the features Qt's Lottie player renders are used: shape layers with groups of
ellipses, rectangles, paths, fills, strokes and animated transforms (Bodymovin 5.5 keyframes).
"""

import json
import math
import os
import sys

FPS = 30


def static(value):
    return {"a": 0, "k": value}


def animated(keys):
    """keys: [(frame, value), ...]; eased in and out between each pair."""
    frames = []
    for (t, value), (_, following) in zip(keys, keys[1:]):
        dims = len(value) if isinstance(value, list) else 1
        vec = value if isinstance(value, list) else [value]
        nxt = following if isinstance(following, list) else [following]
        frames.append({"t": t, "s": vec, "e": nxt,
                       "i": {"x": [0.42] * dims, "y": [1] * dims},
                       "o": {"x": [0.58] * dims, "y": [0] * dims}})
    frames.append({"t": keys[-1][0]})
    return {"a": 1, "k": frames}


def is_keys(value):
    return isinstance(value, tuple) and bool(value) and isinstance(value[0], tuple)


def prop(value):
    """A tuple of (frame, value) keys animates; anything else is a fixed value."""
    return animated(list(value)) if is_keys(value) else static(
        list(value) if isinstance(value, tuple) else value)


def rgba(hex_colour, alpha=1.0):
    h = hex_colour.lstrip("#")
    return [round(int(h[i:i + 2], 16) / 255, 3) for i in (0, 2, 4)] + [alpha]


def ellipse(size, position=(0, 0)):
    return {"ty": "el", "d": 1, "p": static(list(position)), "s": static([size[0], size[1]])}


def rect(size, radius, position=(0, 0)):
    return {"ty": "rc", "d": 1, "p": static(list(position)), "s": static(list(size)),
            "r": static(radius)}


def path(points, closed=False):
    """A smooth path through points (Catmull-Rom tangents)."""
    tangents = []
    for k, p in enumerate(points):
        before = points[k - 1] if k > 0 else p
        after = points[k + 1] if k + 1 < len(points) else p
        tangents.append([(after[0] - before[0]) / 6, (after[1] - before[1]) / 6])
    return {"ty": "sh", "d": 1, "ks": static({
        "i": [[-t[0], -t[1]] for t in tangents],
        "o": tangents,
        "v": [list(p) for p in points],
        "c": closed})}


def polygon(points):
    """Straight edges between points, closed."""
    zero = [[0, 0] for _ in points]
    return {"ty": "sh", "d": 1,
            "ks": static({"i": zero, "o": zero, "v": [list(p) for p in points], "c": True})}


def fill(colour, opacity=100):
    return {"ty": "fl", "c": static(colour), "o": prop(opacity), "r": 1}


def stroke(colour, width, opacity=100):
    return {"ty": "st", "c": static(colour), "o": static(opacity), "w": static(width),
            "lc": 2, "lj": 2, "ml": 4}


def group(items, position=(0, 0), anchor=(0, 0), scale=(100, 100), rotation=0, opacity=100):
    """position/scale/rotation/opacity: a plain value or a tuple of (frame, value) keys."""
    return {"ty": "gr", "it": items + [{
        "ty": "tr",
        "p": prop(position),
        "a": static(list(anchor)),
        "s": prop(scale),
        "r": prop(rotation),
        "o": prop(opacity)}]}


def layer(index, name, shapes, frames):
    return {"ddd": 0, "ind": index, "ty": 4, "nm": name, "sr": 1,
            "ks": {"o": static(100), "r": static(0), "p": static([0, 0, 0]),
                   "a": static([0, 0, 0]), "s": static([100, 100, 100])},
            "ao": 0, "shapes": shapes, "ip": 0, "op": frames, "st": 0, "bm": 0}


def animation(name, width, height, frames, layers):
    # Lottie draws the first layer on top: callers list layers from back to front.
    ordered = [dict(l, ind=i + 1) for i, l in enumerate(reversed(layers))]
    return {"v": "5.5.2", "fr": FPS, "ip": 0, "op": frames, "w": width, "h": height,
            "nm": name, "ddd": 0, "assets": [], "layers": ordered}


def sparkle(colour, size):
    s = size / 2
    k = size / 7
    star = polygon([(0, -s), (k, -k), (s, 0), (k, k), (0, s), (-k, k), (-s, 0), (-k, -k)])
    return star, fill(colour)


def drift(frames, centre, dx, dy, phase):
    """A loop that wanders around centre and comes back: keys every quarter of the loop."""
    keys = []
    for q in range(5):
        angle = 2 * math.pi * (q / 4 + phase)
        keys.append((round(frames * q / 4),
                     [round(centre[0] + dx * math.cos(angle), 1),
                      round(centre[1] + dy * math.sin(angle), 1)]))
    return tuple(keys)


def login_header():
    """390 x 300, 4 s loop: a violet-to-pink sky with soft drifting glows, chat bubbles that bob
    and twinkling sparkles. It sits behind the top of the sign-in sheet, so the lower third is
    calm."""
    w, h, frames = 390, 300, 4 * FPS
    layers = []

    sky = [group([rect([w, h], 0, (w / 2, h / 2)), fill(rgba("#2b1f6b"))])]
    layers.append(layer(0, "sky", sky, frames))

    glows = []
    for centre, size, colour, alpha, phase in [
            ((70, 60), 260, "#7b5cff", 55, 0.0),
            ((330, 90), 230, "#ff5fa2", 45, 0.3),
            ((200, 250), 320, "#3fb6ff", 35, 0.6),
            ((360, 260), 180, "#ffb347", 30, 0.15)]:
        # Qt's player ignores a fill's own opacity: the group's transform carries it.
        glows.append(group([ellipse([size, size]), fill(rgba(colour))], opacity=alpha,
                           position=drift(frames, centre, 18, 12, phase)))
        glows.append(group([ellipse([size * 0.6, size * 0.6]), fill(rgba(colour))],
                           opacity=alpha, position=drift(frames, centre, 12, 16, phase + 0.5)))
    layers.append(layer(0, "glows", glows, frames))

    bubbles = []
    for centre, size, colour, phase in [
            ((120, 120), (96, 56), "#ffffff", 0.0),
            ((268, 78), (78, 46), "#ff8cc6", 0.35),
            ((300, 170), (64, 38), "#9fe1ff", 0.7)]:
        bw, bh = size
        dots = []
        for d in range(3):
            lift = bh * 0.12
            t0 = 10 + d * 8 + round(phase * 40)
            dots.append(group([ellipse([bh * 0.18, bh * 0.18]), fill(rgba("#2b1f6b"))],
                              position=((0, [(d - 1) * bw * 0.22, 0]),
                                        (t0, [(d - 1) * bw * 0.22, 0]),
                                        (t0 + 8, [(d - 1) * bw * 0.22, -lift]),
                                        (t0 + 16, [(d - 1) * bw * 0.22, 0]),
                                        (frames, [(d - 1) * bw * 0.22, 0]))))
        tail = polygon([(-bw * 0.3, bh * 0.35), (-bw * 0.18, bh * 0.75), (-bw * 0.05, bh * 0.35)])
        # The first item of a group is drawn on top: the dots, then the bubble.
        bubbles.append(group(
            dots + [group([rect([bw, bh], bh / 2), tail, fill(rgba(colour))], opacity=92)],
            position=drift(frames, centre, 4, 9, phase)))
    layers.append(layer(0, "bubbles", bubbles, frames))

    sparkles = []
    for position, size, start in [((48, 150), 22, 0), ((210, 40), 16, 30), ((352, 130), 20, 60),
                                  ((170, 205), 14, 90), ((30, 40), 14, 45)]:
        shape, paint = sparkle(rgba("#ffffff"), size)
        keys = [(0, [50, 50]), (start, [50, 50]), (start + 15, [120, 120]),
                (start + 30, [50, 50]), (frames, [50, 50])]
        keys = sorted(dict(keys).items())  # a sparkle starting at 0 has one key there
        sparkles.append(group([shape, paint], position=position,
                              scale=tuple(keys), rotation=((0, 0), (frames, 90))))
    layers.append(layer(0, "sparkles", sparkles, frames))

    return animation("login", w, h, frames, layers)


def money():
    """64 x 64, 2 s loop: a gold coin with a dollar mark that turns on its vertical axis and
    bobs, with two sparkles flashing beside it."""
    frames = 2 * FPS
    gold, rim, mark = rgba("#ffc83d"), rgba("#d98e04"), rgba("#8a5200")
    dollar_s = path([(39, 24), (32, 21), (25.5, 26), (32, 32), (38.5, 38), (32, 43), (25, 40)])
    coin = group(
        [group([dollar_s, stroke(mark, 3.4)]),
         group([path([(32, 16.5), (32, 47.5)]), stroke(mark, 3.4)]),
         group([ellipse([34, 34], (32, 32)), stroke(rgba("#ffe28a"), 2)]),
         group([ellipse([44, 44], (32, 32)), fill(gold)]),
         group([ellipse([44, 44], (32, 32)), stroke(rim, 3)])],
        position=((0, [32, 33]), (15, [32, 30]), (30, [32, 33]), (45, [32, 30]), (60, [32, 33])),
        anchor=(32, 32),
        scale=((0, [100, 100]), (20, [100, 100]), (30, [12, 100]), (40, [100, 100]),
               (60, [100, 100])))
    shadow = group([ellipse([30, 5], (32, 59)), fill(rgba("#000000"))], opacity=18)
    glints = []
    for position, size, start in [((55, 12), 10, 8), ((9, 20), 8, 34)]:
        shape, paint = sparkle(rgba("#fff3b0"), size)
        glints.append(group([shape, paint], position=position,
                            scale=((0, [0, 0]), (start, [0, 0]), (start + 8, [100, 100]),
                                   (start + 16, [0, 0]), (frames, [0, 0]))))
    return animation("Money", 64, 64, frames,
                     [layer(0, "shadow", [shadow], frames), layer(0, "coin", [coin], frames),
                      layer(0, "glints", glints, frames)])


def typing():
    """70 x 36, 1.2 s loop: three grey dots that rise and fall in turn (the typing strip)."""
    frames = round(1.2 * FPS)
    dots = []
    for k, x in enumerate((21, 35, 49)):
        start = k * 6
        dots.append(group([ellipse([9, 9]), fill(rgba("#8a8f98"))],
                          position=((0, [x, 20]), (start, [x, 20]), (start + 6, [x, 13]),
                                    (start + 12, [x, 20]), (frames, [x, 20]))))
    return animation("typing", 70, 36, frames, [layer(0, "dots", dots, frames)])


def falling_shapes():
    """400 x 300, 4 s loop: soft circles, squares and triangles in warm and cool colours that
    fall slowly and turn, behind the drop drawer."""
    frames = 4 * FPS
    colours = ["#ffb15c", "#7c5cff", "#20c8ff", "#ff6b9c", "#ffffff"]
    shapes = []
    for k in range(12):
        x = 20 + (k * 97) % 370
        size = 14 + (k * 7) % 18
        colour = rgba(colours[k % len(colours)])
        if k % 3 == 0:
            outline = ellipse([size, size])
        elif k % 3 == 1:
            outline = rect([size, size], size / 5)
        else:
            outline = polygon([(0, -size / 2), (size / 2, size / 2), (-size / 2, size / 2)])
        # Spread over the height at the loop's start so that the first frame is not empty.
        start = -40 + (k * 71) % 300
        shapes.append(group([outline, fill(colour)],
                            position=((0, [x, start]), (frames, [x + (k % 5 - 2) * 8,
                                                                 start + 340])),
                            rotation=((0, 0), (frames, 180 if k % 2 else -180)),
                            opacity=70))
    return animation("Falling_Shapes", 400, 300, frames,
                     [layer(0, "shapes", shapes, frames)])


def kaleidoscope():
    """232 x 126, 3 s loop: six translucent petals turning around a bright centre, breathing
    in and out."""
    frames = 3 * FPS
    petals = []
    colours = ["#ffb15c", "#ff6b9c", "#7c5cff", "#20c8ff", "#5cffb1", "#ffe15c"]
    for k, colour in enumerate(colours):
        petals.append(group([ellipse([22, 58], (0, -30)), fill(rgba(colour), 75)],
                            rotation=k * 60))
    flower = group(petals + [group([ellipse([22, 22]), fill(rgba("#ffffff"))])],
                   position=(116, 63),
                   rotation=((0, 0), (frames, 360)),
                   scale=((0, [88, 88]), (frames // 2, [104, 104]), (frames, [88, 88])))
    return animation("Kaleidoscope", 232, 126, frames, [layer(0, "flower", [flower], frames)])


def lock():
    """92 x 92, 2.4 s loop: a violet padlock on a breathing halo that sways while its shackle
    lifts and drops back shut (the locked drop's card)."""
    frames = round(2.4 * FPS)
    body_colour, shackle_colour = rgba("#7c8cff"), rgba("#c7ceff")
    shackle = group([path([(33, 46), (33, 32), (38, 23), (46, 20), (54, 23), (59, 32), (59, 46)]),
                     stroke(shackle_colour, 7)],
                    position=((0, [0, 0]), (12, [0, 0]), (22, [0, -6]), (34, [0, -6]),
                              (42, [0, 0]), (frames, [0, 0])))
    keyhole = group([ellipse([9, 9], (46, 58)), rect([4, 12], 2, (46, 64)),
                     fill(rgba("#151923"))])
    body = group([rect([44, 36], 9, (46, 61)), fill(body_colour)])
    lock_shape = group([keyhole, body, shackle], anchor=(46, 61), position=(46, 61),
                       rotation=((0, 0), (18, -6), (36, 6), (54, 0), (frames, 0)))
    halo = group([ellipse([70, 70], (46, 50)), fill(rgba("#7c8cff"))],
                 anchor=(46, 50), position=(46, 50),
                 scale=((0, [86, 86]), (frames // 2, [104, 104]), (frames, [86, 86])),
                 opacity=16)
    return animation("lock", 92, 92, frames,
                     [layer(0, "halo", [halo], frames), layer(0, "lock", [lock_shape], frames)])


def fire():
    """80 x 80, 1.2 s loop: a flame of three tongues (orange, amber, pale yellow) that sway and
    breathe about their base while two embers rise and fade (the drop cards' flame)."""
    frames = round(1.2 * FPS)
    base = (40, 71)
    tongue = [(40, 10), (50, 28), (58, 46), (55, 62), (40, 71), (25, 62), (22, 46), (30, 28)]

    def flame(colour, size, phase):
        third = frames // 3
        scales = [[100, 100], [94, 107], [105, 96], [100, 100]]
        turns = [0, -4, 3, 0]
        if phase:
            scales = [scales[0], scales[2], scales[1], scales[3]]
            turns = [0, 3, -4, 0]
        return group([path(tongue, closed=True), fill(colour)],
                     anchor=base, position=base,
                     scale=tuple((k * third if k < 3 else frames,
                                  [round(v * size / 100, 1) for v in scales[k]])
                                 for k in range(4)),
                     rotation=tuple((k * third if k < 3 else frames, turns[k])
                                    for k in range(4)))

    def ember(x, delay):
        rise = ((0, [x, 46]), (frames, [x - 6, 6]))
        start = delay % frames
        keys = sorted({0: 0, start: 100, min(frames, start + frames // 2): 0,
                       frames: 0}.items())
        return group([ellipse([5, 5]), fill(rgba("#ffd166"))], position=rise,
                     opacity=tuple(keys))

    glow = group([ellipse([54, 22], (40, 70)), fill(rgba("#ff7a1a"))], anchor=(40, 70),
                 position=(40, 70),
                 scale=((0, [92, 92]), (frames // 2, [106, 106]), (frames, [92, 92])),
                 opacity=22)
    return animation("Fire", 80, 80, frames, [
        layer(0, "glow", [glow], frames),
        layer(0, "outer", [flame(rgba("#ff5a1f"), 100, False)], frames),
        layer(0, "middle", [flame(rgba("#ff9f1c"), 72, True)], frames),
        layer(0, "core", [flame(rgba("#ffe08a"), 42, False)], frames),
        layer(0, "embers", [ember(34, 0), ember(47, frames // 2)], frames),
    ])


def piggy():
    """140 x 140, 2.2 s loop: a pink piggy bank; a gold coin turns as it drops into the slot on
    its back, the piggy bobs as it lands and two glints flash (the monetisation prompt)."""
    frames = round(2.2 * FPS)
    pink, deep, light = rgba("#ff9ec0"), rgba("#f0779f"), rgba("#ffd3e2")
    dark = rgba("#3a2233")
    gold, rim = rgba("#ffc83d"), rgba("#d98e04")
    land = 28  # the coin is inside the body from this frame

    # The coin layer lies behind the body, so the body hides the coin as it sinks into the slot.
    coin = group(
        [group([ellipse([13, 13], (0, 0)), stroke(rgba("#ffe28a"), 1.6)]),
         group([ellipse([22, 22], (0, 0)), fill(gold)]),
         group([ellipse([22, 22], (0, 0)), stroke(rim, 2.2)])],
        position=(66, -14),
        scale=((0, [100, 100]), (6, [100, 100]), (13, [25, 100]), (20, [100, 100]),
               (land, [40, 100]), (frames, [40, 100])),
        opacity=((0, 0), (3, 0), (6, 100), (land, 100), (land + 1, 0), (frames, 0)))

    # Qt's player runs a moving position along one path through all its keys over the span from
    # the first key to the last, so the fall has exactly two keys; outside them the coin is
    # transparent. It speeds up as it falls.
    coin["it"][-1]["p"] = {"a": 1, "k": [
        {"t": 4, "s": [66, -14], "e": [66, 66], "i": {"x": 1, "y": 1},
         "o": {"x": 0.5, "y": 0}},
        {"t": land}]}

    slot = group([rect([26, 5], 2.5, (66, 55)), fill(rgba("#b84e76"))])
    eye = group([ellipse([6.5, 6.5], (96, 74)), fill(dark)])
    nostrils = group([ellipse([3.5, 5], (108, 88)), ellipse([3.5, 5], (116, 88)),
                      fill(rgba("#c44f78"))])
    snout = group([ellipse([22, 20], (112, 88)), fill(deep)])
    ear = group([polygon([(84, 58), (95, 42), (100, 60)]), fill(deep)])
    cheek = group([ellipse([10, 6], (98, 96)), fill(rgba("#ff7aa5"))], opacity=60)
    shine = group([ellipse([34, 12], (56, 68)), fill(light)], opacity=85)
    body = group([ellipse([92, 70], (66, 88)), fill(pink)])
    front_legs = group([rect([13, 18], 5, (82, 120)), rect([13, 18], 5, (50, 120)), fill(pink)])
    back_legs = group([rect([12, 16], 5, (92, 118)), rect([12, 16], 5, (40, 118)), fill(deep)])
    tail = group([path([(21, 84), (13, 80), (13, 72), (20, 71), (22, 77), (16, 80)]),
                  stroke(deep, 3)])
    # Squashed a little as the coin lands, about the feet.
    bob = ((0, [100, 100]), (land, [100, 100]), (land + 5, [104, 95]), (land + 11, [98, 103]),
           (land + 17, [100, 100]), (frames, [100, 100]))
    pig = group([slot, eye, nostrils, snout, ear, cheek, shine, body, front_legs, tail,
                 back_legs], anchor=(66, 128), position=(66, 128), scale=bob)

    shadow = group([ellipse([84, 10], (66, 131)), fill(rgba("#000000"))], opacity=16)
    glints = []
    for position, size, start in [((94, 40), 12, land), ((40, 44), 9, land + 6)]:
        shape, paint = sparkle(rgba("#ffd54a"), size)
        glints.append(group([shape, paint], position=position,
                            scale=((0, [0, 0]), (start, [0, 0]), (start + 7, [110, 110]),
                                   (start + 15, [0, 0]), (frames, [0, 0]))))
    return animation("piggy", 140, 140, frames,
                     [layer(0, "shadow", [shadow], frames), layer(0, "coin", [coin], frames),
                      layer(0, "piggy", [pig], frames), layer(0, "glints", glints, frames)])


def write(path_name, data):
    with open(path_name, "w", encoding="utf-8") as out:
        json.dump(data, out, separators=(",", ":"))
    print(path_name, os.path.getsize(path_name), "bytes")


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "app", "assets")
    folder = os.path.join(assets, "animations")
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "login.json"), login_header())
    write(os.path.join(folder, "Money.json"), money())
    write(os.path.join(folder, "typing.json"), typing())
    write(os.path.join(folder, "Falling_Shapes.json"), falling_shapes())
    write(os.path.join(folder, "Kaleidoscope.json"), kaleidoscope())
    write(os.path.join(folder, "lock.json"), lock())
    write(os.path.join(folder, "Fire.json"), fire())
    write(os.path.join(folder, "piggy.json"), piggy())


if __name__ == "__main__":
    main()
