#!/usr/bin/env python3
"""Draws the toolbar icons as simple vector pictures and writes the two toolbar strips and the
program's icon.

data/ToolBar_Small.bmp holds 32-pixel icons, data/ToolBar_Big.bmp 46-pixel ones, side by side
in the order of their image indices. The colour of pixel (1, 1) is the transparent colour, so
every icon keeps a margin of background. data/zelmor.png is the program's 64-pixel icon, with an
alpha channel. Plain Python 3, no modules beyond the standard library.
"""

import math
import os
import struct
import sys
import zlib

KEY = (255, 0, 255)  # transparent colour
SUB = 4  # sub-samples per pixel side

# Colours.
INK = (40, 40, 48)
BLUE = (40, 110, 210)
LIGHT_BLUE = (150, 195, 245)
GREEN = (40, 160, 70)
RED = (210, 50, 40)
YELLOW = (245, 200, 60)
ORANGE = (235, 140, 40)
WHITE = (250, 250, 250)
GREY = (150, 150, 160)
BROWN = (150, 100, 50)


# Shapes in icon coordinates: 0..1 both ways, y downwards. Each is (colour, test(x, y)).
def poly(colour, points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            x1, y1 = points[i]
            x2, y2 = points[(i + 1) % n]
            if (y1 > y) != (y2 > y):
                if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                    result = not result
        return result
    return (colour, inside)


def rect(colour, x0, y0, x1, y1):
    return poly(colour, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def circle(colour, cx, cy, r):
    return (colour, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r)


def ring(colour, cx, cy, r, width):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        return r - width / 2 <= d <= r + width / 2
    return (colour, inside)


def line(colour, x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        t = 0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return (colour, inside)


def outline(colour, points, width, closed=True):
    shapes = []
    n = len(points)
    for i in range(n if closed else n - 1):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        shapes.append(line(colour, x0, y0, x1, y1, width))
    return shapes


def cube(x, y, s, front, top, side):
    """A cube seen slightly from above and the right: front square at (x, y), size s."""
    d = s * 0.4
    shapes = [
        rect(front, x, y + d, x + s, y + d + s),
        poly(top, [(x, y + d), (x + d, y), (x + s + d, y), (x + s, y + d)]),
        poly(side, [(x + s, y + d), (x + s + d, y), (x + s + d, y + s), (x + s, y + d + s)]),
    ]
    w = 0.035
    shapes += outline(INK, [(x, y + d), (x + s, y + d), (x + s, y + d + s), (x, y + d + s)], w)
    shapes += outline(INK, [(x, y + d), (x + d, y), (x + s + d, y), (x + s, y + d)], w)
    shapes += outline(INK, [(x + s + d, y), (x + s + d, y + s), (x + s, y + d + s)], w, False)
    return shapes


def view_icon(label_shapes, arrow):
    """A framed view with an eye arrow: the view icons share the frame."""
    shapes = [rect(WHITE, 0.1, 0.1, 0.9, 0.9)]
    shapes += outline(INK, [(0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9)], 0.06)
    shapes += label_shapes
    shapes += arrow
    return shapes


def arrow(colour, x0, y0, x1, y1, width=0.08):
    angle = math.atan2(y1 - y0, x1 - x0)
    head = 0.16
    left = (x1 - head * math.cos(angle - 0.5), y1 - head * math.sin(angle - 0.5))
    right = (x1 - head * math.cos(angle + 0.5), y1 - head * math.sin(angle + 0.5))
    return [line(colour, x0, y0, x1, y1, width), poly(colour, [(x1, y1), left, right])]


def square_face(colour):
    return [rect(colour, 0.3, 0.3, 0.7, 0.7)] + outline(
        INK, [(0.3, 0.3), (0.7, 0.3), (0.7, 0.7), (0.3, 0.7)], 0.04)


def gear():
    shapes = []
    for k in range(8):
        a = k * math.pi / 4
        ca, sa = math.cos(a), math.sin(a)
        w, r0, r1 = 0.08, 0.25, 0.44
        px, py = -sa * w, ca * w
        shapes.append(poly(GREY, [(0.5 + ca * r0 + px, 0.5 + sa * r0 + py),
                                  (0.5 + ca * r1 + px, 0.5 + sa * r1 + py),
                                  (0.5 + ca * r1 - px, 0.5 + sa * r1 - py),
                                  (0.5 + ca * r0 - px, 0.5 + sa * r0 - py)]))
    shapes.append(circle(GREY, 0.5, 0.5, 0.33))
    shapes.append(ring(INK, 0.5, 0.5, 0.33, 0.04))
    shapes.append(circle(KEY, 0.5, 0.5, 0.13))
    shapes.append(ring(INK, 0.5, 0.5, 0.13, 0.04))
    return shapes


def film_frame(x, y, colour):
    return [rect(colour, x, y, x + 0.3, y + 0.36)] + outline(
        INK, [(x, y), (x + 0.3, y), (x + 0.3, y + 0.36), (x, y + 0.36)], 0.04)


def film_strip():
    return [rect(INK, 0.08, 0.25, 0.92, 0.75),
            *[rect(WHITE, 0.12 + k * 0.2, 0.29, 0.2 + k * 0.2, 0.34) for k in range(4)],
            *[rect(WHITE, 0.12 + k * 0.2, 0.66, 0.2 + k * 0.2, 0.71) for k in range(4)],
            rect(LIGHT_BLUE, 0.14, 0.39, 0.46, 0.61), rect(LIGHT_BLUE, 0.54, 0.39, 0.86, 0.61)]


def note():
    # A quaver at the lower right.
    return [circle(ORANGE, 0.62, 0.84, 0.1), ring(INK, 0.62, 0.84, 0.1, 0.03),
            rect(INK, 0.69, 0.48, 0.74, 0.84), line(INK, 0.72, 0.5, 0.9, 0.62, 0.06)]


ICONS = [
    # 0 help: a question mark in a blue disc.
    [circle(BLUE, 0.5, 0.5, 0.42), ring(INK, 0.5, 0.5, 0.42, 0.04),
     ring(WHITE, 0.5, 0.4, 0.15, 0.09),
     rect(BLUE, 0.3, 0.4, 0.5, 0.62),
     line(WHITE, 0.62, 0.46, 0.5, 0.56, 0.09), line(WHITE, 0.5, 0.56, 0.5, 0.64, 0.09),
     circle(WHITE, 0.5, 0.77, 0.06)],
    # 1 about: an "i" in a green disc.
    [circle(GREEN, 0.5, 0.5, 0.42), ring(INK, 0.5, 0.5, 0.42, 0.04),
     circle(WHITE, 0.5, 0.29, 0.07), rect(WHITE, 0.44, 0.42, 0.56, 0.76)],
    # 2 tutorials: an open book.
    [poly(WHITE, [(0.1, 0.25), (0.5, 0.32), (0.5, 0.85), (0.1, 0.78)]),
     poly(WHITE, [(0.9, 0.25), (0.5, 0.32), (0.5, 0.85), (0.9, 0.78)]),
     *outline(INK, [(0.1, 0.25), (0.5, 0.32), (0.9, 0.25), (0.9, 0.78), (0.5, 0.85),
                    (0.1, 0.78)], 0.05),
     line(INK, 0.5, 0.32, 0.5, 0.85, 0.04),
     *[line(GREY, 0.18, 0.38 + k * 0.1, 0.42, 0.42 + k * 0.1, 0.035) for k in range(4)],
     *[line(GREY, 0.58, 0.42 + k * 0.1, 0.82, 0.38 + k * 0.1, 0.035) for k in range(4)]],
    # 3 exit: a door with an arrow leaving it.
    [rect(BROWN, 0.15, 0.12, 0.55, 0.88),
     *outline(INK, [(0.15, 0.12), (0.55, 0.12), (0.55, 0.88), (0.15, 0.88)], 0.05),
     circle(YELLOW, 0.47, 0.52, 0.04),
     *arrow(RED, 0.45, 0.5, 0.9, 0.5, 0.1)],
    # 4 new: a blank page with a folded corner.
    [poly(WHITE, [(0.2, 0.1), (0.62, 0.1), (0.8, 0.28), (0.8, 0.9), (0.2, 0.9)]),
     *outline(INK, [(0.2, 0.1), (0.62, 0.1), (0.8, 0.28), (0.8, 0.9), (0.2, 0.9)], 0.05),
     poly(GREY, [(0.62, 0.1), (0.62, 0.28), (0.8, 0.28)]),
     circle(YELLOW, 0.72, 0.72, 0.15), ring(INK, 0.72, 0.72, 0.15, 0.03)],
    # 5 open: a yellow folder.
    [poly(ORANGE, [(0.08, 0.22), (0.38, 0.22), (0.45, 0.3), (0.88, 0.3), (0.88, 0.82),
                   (0.08, 0.82)]),
     poly(YELLOW, [(0.2, 0.42), (0.97, 0.42), (0.86, 0.82), (0.08, 0.82)]),
     *outline(INK, [(0.08, 0.22), (0.38, 0.22), (0.45, 0.3), (0.88, 0.3), (0.88, 0.42),
                    (0.97, 0.42), (0.86, 0.82), (0.08, 0.82)], 0.05)],
    # 6 save: a floppy disk.
    [rect(BLUE, 0.12, 0.12, 0.88, 0.88),
     *outline(INK, [(0.12, 0.12), (0.88, 0.12), (0.88, 0.88), (0.12, 0.88)], 0.05),
     rect(WHITE, 0.25, 0.12, 0.75, 0.42), rect(INK, 0.58, 0.17, 0.68, 0.37),
     rect(GREY, 0.25, 0.58, 0.75, 0.88)],
    # 7 add object: a cube with a plus.
    [*cube(0.1, 0.25, 0.45, LIGHT_BLUE, WHITE, BLUE),
     rect(GREEN, 0.66, 0.58, 0.78, 0.96), rect(GREEN, 0.53, 0.71, 0.91, 0.83)],
    # 8 perspective view: a cube in perspective with a vanishing look.
    [*cube(0.15, 0.2, 0.5, LIGHT_BLUE, WHITE, BLUE)],
    # 9 front view: a frame, a square face and an arrow towards it.
    view_icon(square_face(LIGHT_BLUE), arrow(RED, 0.5, 0.95, 0.5, 0.72)),
    # 10 right view: the arrow comes from the left (the camera on the -X side looks along +X).
    view_icon(square_face(LIGHT_BLUE), arrow(RED, 0.02, 0.5, 0.28, 0.5)),
    # 11 left view: the arrow comes from the right.
    view_icon(square_face(LIGHT_BLUE), arrow(RED, 0.98, 0.5, 0.72, 0.5)),
    # 12 top view: the arrow comes from above.
    view_icon(square_face(LIGHT_BLUE), arrow(RED, 0.5, 0.02, 0.5, 0.28)),
    # 13 animations: a film strip.
    [rect(INK, 0.08, 0.2, 0.92, 0.8),
     *[rect(WHITE, 0.12 + k * 0.16, 0.24, 0.2 + k * 0.16, 0.3) for k in range(5)],
     *[rect(WHITE, 0.12 + k * 0.16, 0.7, 0.2 + k * 0.16, 0.76) for k in range(5)],
     rect(LIGHT_BLUE, 0.14, 0.35, 0.46, 0.65), rect(LIGHT_BLUE, 0.54, 0.35, 0.86, 0.65)],
    # 14 play: a green triangle.
    [poly(GREEN, [(0.25, 0.15), (0.85, 0.5), (0.25, 0.85)]),
     *outline(INK, [(0.25, 0.15), (0.85, 0.5), (0.25, 0.85)], 0.05)],
    # 15 stop: a red square.
    [rect(RED, 0.2, 0.2, 0.8, 0.8),
     *outline(INK, [(0.2, 0.2), (0.8, 0.2), (0.8, 0.8), (0.2, 0.8)], 0.05)],
    # 16 add a frame: two frames and a plus.
    [*film_frame(0.08, 0.12, LIGHT_BLUE), *film_frame(0.42, 0.12, LIGHT_BLUE),
     rect(GREEN, 0.62, 0.56, 0.74, 0.96), rect(GREEN, 0.48, 0.7, 0.88, 0.82)],
    # 17 update a frame: a frame and a circular arrow.
    [*film_frame(0.1, 0.1, LIGHT_BLUE),
     ring(ORANGE, 0.64, 0.64, 0.22, 0.08),
     rect(KEY, 0.64, 0.36, 0.9, 0.62),
     poly(ORANGE, [(0.64, 0.3), (0.8, 0.42), (0.64, 0.54)])],
    # 18 settings: a gear.
    gear(),
    # 19 undo: an arrow bending back to the left.
    [ring(BLUE, 0.55, 0.58, 0.28, 0.11), rect(KEY, 0.0, 0.58, 0.55, 1.0),
     poly(BLUE, [(0.1, 0.58), (0.4, 0.58), (0.25, 0.8)])],
    # 20 redo: the same arrow bending forward to the right.
    [ring(BLUE, 0.45, 0.58, 0.28, 0.11), rect(KEY, 0.45, 0.58, 1.0, 1.0),
     poly(BLUE, [(0.6, 0.58), (0.9, 0.58), (0.75, 0.8)])],
    # 21-24: the animation window's tree nodes.
    # 21 animation without sound: a short film strip.
    film_strip(),
    # 22 frame: one picture of a film.
    [*film_frame(0.2, 0.2, LIGHT_BLUE)],
    # 23 animation with sound: the film strip with a note.
    film_strip() + note(),
    # 24 the frame that starts the sound: the picture with a note.
    [*film_frame(0.08, 0.12, LIGHT_BLUE)] + note(),
]


def render_icon(shapes, size):
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            covered = []
            background = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / size
                    y = (py + (sy + 0.5) / SUB) / size
                    colour = KEY
                    for shape_colour, inside in shapes:
                        if inside(x, y):
                            colour = shape_colour
                    if colour == KEY:
                        background += 1
                    else:
                        covered.append(colour)
            # Outer edges stay hard so no fringe of the transparent colour shows; inner edges are
            # smoothed.
            if background * 2 >= SUB * SUB or not covered:
                row.append(KEY)
            else:
                row.append(tuple(sum(c[i] for c in covered) // len(covered) for i in range(3)))
        pixels.append(row)
    # Keep the corner the transparent colour (it tells the colour to the loader).
    for y in range(min(3, size)):
        for x in range(min(3, size)):
            pixels[y][x] = KEY
    return pixels


def write_bmp(path, rows):
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line_bytes = bytearray()
        for r, g, b in row:
            line_bytes += bytes((b, g, r))
        line_bytes += b"\0" * (stride - len(line_bytes))
        data += line_bytes
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def write_png(path, rows):
    """RGBA PNG; the transparent colour becomes alpha 0."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for colour in row:
            raw += bytes(colour) + (b"\0" if colour == KEY else b"\xff")

    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# The program's icon: a blue cube on a turning orange ring.
PROGRAM_ICON = [ring(ORANGE, 0.5, 0.55, 0.4, 0.07)] + cube(0.22, 0.2, 0.44, BLUE, LIGHT_BLUE,
                                                               (30, 80, 170))


def make_strip(size):
    icons = [render_icon(shapes, size) for shapes in ICONS]
    return [sum((icon[y] for icon in icons), []) for y in range(size)]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data")
    assert len(ICONS) == 25
    write_bmp(os.path.join(data, "ToolBar_Small.bmp"), make_strip(32))
    write_bmp(os.path.join(data, "ToolBar_Big.bmp"), make_strip(46))
    write_png(os.path.join(data, "zelmor.png"), render_icon(PROGRAM_ICON, 64))


if __name__ == "__main__":
    main()
