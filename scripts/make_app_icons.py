#!/usr/bin/env python3
"""Draws the desktop icon of Zelmor: a blue cube on a turning orange ring, as the program's own
icon (data/zelmor.png) shows it.

Writes packaging/icons/hicolor/scalable/apps/zelmor.svg and the PNG sizes the icon theme
expects (packaging/icons/hicolor/NxN/apps/zelmor.png) from the same shapes, so the two never
drift apart. Plain Python 3, no modules beyond the standard library; the output is committed.
"""

import math
import os
import struct
import sys
import zlib

SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
SUB = 4  # sub-samples per pixel side

INK = (40, 40, 48)
BLUE = (40, 110, 210)
LIGHT_BLUE = (150, 195, 245)
DARK_BLUE = (30, 80, 170)
ORANGE = (235, 140, 40)

# The cube: front square at (X, Y), side S, depth D; coordinates 0..1, y downwards.
X, Y, S = 0.22, 0.2, 0.44
D = S * 0.4
FRONT = [(X, Y + D), (X + S, Y + D), (X + S, Y + D + S), (X, Y + D + S)]
TOP = [(X, Y + D), (X + D, Y), (X + S + D, Y), (X + S, Y + D)]
SIDE = [(X + S, Y + D), (X + S + D, Y), (X + S + D, Y + S), (X + S, Y + D + S)]
EDGES = [FRONT + [FRONT[0]], TOP + [TOP[0]], [(X + S + D, Y), (X + S + D, Y + S), (X + S, Y + D + S)]]
EDGE_WIDTH = 0.035
RING = (0.5, 0.55, 0.4, 0.07)  # centre x, y, radius, width


def inside_polygon(points, x, y):
    result = False
    for i in range(len(points)):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % len(points)]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            result = not result
    return result


def near_segment(x0, y0, x1, y1, width, x, y):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    px, py = x0 + t * dx, y0 + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2


def shapes():
    """(colour, test) from back to front."""
    cx, cy, r, w = RING
    result = [(ORANGE, lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2)]
    for colour, points in ((BLUE, FRONT), (LIGHT_BLUE, TOP), (DARK_BLUE, SIDE)):
        result.append((colour, lambda x, y, p=points: inside_polygon(p, x, y)))
    for path in EDGES:
        for (x0, y0), (x1, y1) in zip(path, path[1:]):
            result.append(
                (INK, lambda x, y, a=(x0, y0, x1, y1): near_segment(*a, EDGE_WIDTH, x, y)))
    return result


def render(size):
    drawn = shapes()
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / size
                    y = (py + (sy + 0.5) / SUB) / size
                    colour = None
                    for shape_colour, test in drawn:
                        if test(x, y):
                            colour = shape_colour
                    if colour:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered:
                row.append(tuple(t // covered for t in total) + (255 * covered // (SUB * SUB),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def write_png(path, rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def svg():
    def hex_colour(c):
        return "#%02x%02x%02x" % c

    def points(p):
        return " ".join("%g,%g" % (x * 256, y * 256) for x, y in p)

    cx, cy, r, w = RING
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '  <title>Zelmor</title>',
        '  <circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>'
        % (cx * 256, cy * 256, r * 256, hex_colour(ORANGE), w * 256),
    ]
    for colour, p in ((BLUE, FRONT), (LIGHT_BLUE, TOP), (DARK_BLUE, SIDE)):
        lines.append('  <polygon points="%s" fill="%s"/>' % (points(p), hex_colour(colour)))
    for path in EDGES:
        lines.append('  <polyline points="%s" fill="none" stroke="%s" stroke-width="%g" '
                     'stroke-linecap="round" stroke-linejoin="round"/>'
                     % (points(path), hex_colour(INK), EDGE_WIDTH * 256))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "packaging", "icons", "hicolor")
    scalable = os.path.join(out, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, "zelmor.svg"), "w", encoding="utf-8") as f:
        f.write(svg())
    for size in SIZES:
        folder = os.path.join(out, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "zelmor.png"), render(size))


if __name__ == "__main__":
    main()
