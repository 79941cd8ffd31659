#!/usr/bin/env python3
"""Writes colr_v0.ttf: the smallest TrueType font with COLR v0 colour layers.

'A' is a square drawn in two layers, its left half red and its right half
blue (palette entries 0 and 1); 'B' is the left half alone, an ordinary
outline glyph without layers. Python standard library only.
"""
import os
import struct
import sys

UPEM = 1000


def rect(x0, y0, x1, y1):
    # One clockwise contour of four on-curve points, two-byte deltas.
    pts = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    data = struct.pack(">hhhhh", 1, x0, y0, x1, y1)
    data += struct.pack(">HH", 3, 0) + bytes([0x01] * 4)
    px = py = 0
    xs, ys = b"", b""
    for x, y in pts:
        xs += struct.pack(">h", x - px)
        ys += struct.pack(">h", y - py)
        px, py = x, y
    return data + xs + ys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def build():
    glyphs = [b"", rect(100, 0, 900, 800), rect(100, 0, 500, 800), rect(500, 0, 900, 800)]
    n = len(glyphs)
    glyf, loca = b"", []
    for g in glyphs:
        loca.append(len(glyf) // 2)
        glyf += g + b"\0" * (len(g) % 2)
    loca.append(len(glyf) // 2)
    tables = {}
    tables[b"head"] = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UPEM,
                                  0, 0, 0, 0, 1000, 800, 0, 8, 2, 0, 0)
    tables[b"hhea"] = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 1000, 0, 0, 900, 1, 0, 0,
                                  0, 0, 0, 0, 0, n)
    tables[b"maxp"] = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    # Left side bearings equal to each glyph's xMin, as FreeType places outlines by them.
    tables[b"hmtx"] = b"".join(struct.pack(">Hh", 1000, lsb) for lsb in (0, 100, 100, 500))
    tables[b"loca"] = struct.pack(">%dH" % len(loca), *loca)
    tables[b"glyf"] = glyf
    # cmap: format 4, 'A' -> 1 and 'B' -> 2, then the closing segment.
    seg = 2
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * seg, 0, 2 * seg, 4, 1, 0)
    sub += struct.pack(">HH", 0x42, 0xFFFF) + b"\0\0" + struct.pack(">HH", 0x41, 0xFFFF)
    sub += struct.pack(">HH", (1 - 0x41) & 0xFFFF, 1) + struct.pack(">HH", 0, 0)
    tables[b"cmap"] = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    # COLR v0: glyph 1 is glyphs 2 and 3 in palette entries 0 and 1.
    tables[b"COLR"] = struct.pack(">HHIIH", 0, 1, 14, 20, 2) + struct.pack(">HHH", 1, 0, 2) + \
        struct.pack(">HHHH", 2, 0, 3, 1)
    # CPAL v0: one palette, red then blue (colour records are B, G, R, A).
    tables[b"CPAL"] = struct.pack(">HHHHIH", 0, 2, 1, 2, 14, 0) + bytes([0, 0, 255, 255, 255, 0, 0, 255])

    tags = sorted(tables)
    count = len(tags)
    power = 1
    while power * 2 <= count:
        power *= 2
    out = struct.pack(">IHHHH", 0x00010000, count, power * 16, power.bit_length() - 1, count * 16 - power * 16)
    offset = 12 + 16 * count
    body = b""
    for tag in tags:
        data = tables[tag]
        out += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "colr_v0.ttf")
    with open(path, "wb") as f:
        f.write(build())
    print(path)
