#!/usr/bin/env python3
"""Draws the control's four sprite pictures and writes them as PNG files.

    python3 tools/make_sprites.py [OUT_DIR]     (default: resources/)

checkbox.png       100 x 50: a ticked and an empty white box, 50 x 50 each
scrollbuttons.png   34 x 34: arrow buttons left, right (top row), up, down
progbutt.png        17 x 17: the thumb, a bevelled dark grey square
scrollcorner.png    17 x 17: the corner, a small yellow smiley

and each again drawn K times bigger as NAME@Kx.png for K = 2, 3 and 4, for
the control's scales above 1: every shape is drawn at that size (never the
small picture blown up), and a scale between two of them is filtered down
from the next bigger one.

The boxes are drawn with thick strokes because the repaint shrinks them to
the text height by dropping whole rows and columns of pixels. Only the
standard library is used, so the pictures can be redrawn anywhere.
"""
import math
import os
import struct
import sys
import zlib


def png(path, width, height, pixels):
    """pixels: rows of (r, g, b) tuples."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def canvas(w, h, colour):
    return [[colour for _ in range(w)] for _ in range(h)]


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def checkbox(k=1):
    white, frame, ink = (255, 255, 255), (90, 90, 90), (0, 0, 0)
    n = 50 * k
    img = canvas(2 * n, n, white)
    for box in (0, 1):
        ox = box * n
        for y in range(n):
            for x in range(n):
                if x < 5 * k or y < 5 * k or x >= 45 * k or y >= 45 * k:
                    img[y][ox + x] = frame
        if box == 0:  # the tick
            for y in range(n):
                for x in range(n):
                    cx, cy = (x + 0.5) / k, (y + 0.5) / k
                    d = min(seg_dist(cx, cy, 12, 25, 21, 36), seg_dist(cx, cy, 21, 36, 38, 13))
                    if d <= 4.0:
                        img[y][ox + x] = ink
    return img


def arrows(k=1):
    face, light = (80, 80, 80), (220, 220, 220)
    n = 17 * k
    img = canvas(2 * n, 2 * n, face)

    def triangle(ox, oy, direction):
        for y in range(n):
            for x in range(n):
                # Along / across the arrow, in a cell centred on 8.5.
                u, v = (x + 0.5) / k - 8.5, (y + 0.5) / k - 8.5
                if direction == "left":
                    a, b = -u, v
                elif direction == "right":
                    a, b = u, v
                elif direction == "up":
                    a, b = -v, u
                else:
                    a, b = v, u
                # Tip at a = 4, base at a = -3, half-width 6 at the base.
                if -3 <= a <= 4 and abs(b) <= (4 - a) * 6 / 7:
                    img[oy + y][ox + x] = light
        for i in range(n):  # a darker rim, one pixel at scale 1, between cells
            for r in range(n - k, n):
                img[oy + r][ox + i] = (50, 50, 50)
                img[oy + i][ox + r] = (50, 50, 50)

    triangle(0, 0, "left")
    triangle(n, 0, "right")
    triangle(0, n, "up")
    triangle(n, n, "down")
    return img


def thumb(k=1):
    n = 17 * k
    img = canvas(n, n, (100, 100, 100))
    for i in range(n):
        for j in range(2 * k):
            img[j][i] = (170, 170, 170)
            img[i][j] = (170, 170, 170)
            img[n - 1 - j][i] = (45, 45, 45)
            img[i][n - 1 - j] = (45, 45, 45)
    return img


def smiley(k=1):
    n = 17 * k
    img = canvas(n, n, (68, 68, 68))
    yellow, ink = (255, 215, 0), (40, 30, 0)
    for y in range(n):
        for x in range(n):
            cx, cy = (x + 0.5) / k - 8.5, (y + 0.5) / k - 8.5
            r = math.hypot(cx, cy)
            if r <= 7.8:
                img[y][x] = yellow
            if 6.9 < r <= 7.8:
                img[y][x] = (200, 150, 0)
            if r <= 5.2 and cy > 1.0 and abs(r - 4.6) <= 0.7:  # the smile
                img[y][x] = ink
    for ex in (5, 11):  # eyes
        for y in range(5 * k, 7 * k):
            for x in range(ex * k, (ex + 1) * k):
                img[y][x] = ink
    return img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    os.makedirs(out, exist_ok=True)
    for k in (1, 2, 3, 4):
        suffix = "" if k == 1 else "@%dx" % k
        for name, img in (("checkbox", checkbox(k)), ("scrollbuttons", arrows(k)),
                          ("progbutt", thumb(k)), ("scrollcorner", smiley(k))):
            png(os.path.join(out, name + suffix + ".png"), len(img[0]), len(img), img)


if __name__ == "__main__":
    main()
