#!/usr/bin/env python3
"""Draws the main window's background pictures: the standard one (skin/common/background.png) and the
choices the background frame offers (skin/bg/bg_N.png). Each is a dark vertical gradient with a soft glow
of its own colour, 1000 x 640 (the main window's size), written as RGB PNG through zlib. Standard library
only.

Run from anywhere: python3 tools/skinart/backgrounds.py [skin folder]
"""

import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 1000, 640

# (file, top colour, bottom colour, glow colour, glow centre as a fraction of the size, glow radius)
PICTURES = [
    ("common/background.png", (0x15, 0x17, 0x1D), (0x0E, 0x10, 0x14), (0x2B, 0x7F, 0xFF), (0.15, 0.0), 0.55),
    ("bg/bg_1.png", (0x0C, 0x1A, 0x33), (0x05, 0x08, 0x10), (0x2B, 0x7F, 0xFF), (0.85, 0.1), 0.70),
    ("bg/bg_2.png", (0x1E, 0x10, 0x30), (0x0A, 0x07, 0x10), (0xA8, 0x4D, 0xFF), (0.20, 0.9), 0.65),
    ("bg/bg_3.png", (0x06, 0x23, 0x2A), (0x04, 0x0B, 0x0D), (0x20, 0xD0, 0xC0), (0.50, 0.0), 0.60),
    ("bg/bg_4.png", (0x2A, 0x0F, 0x0A), (0x0D, 0x07, 0x06), (0xFF, 0x6A, 0x2B), (0.90, 0.95), 0.65),
]


def picture(top, bottom, glow, centre, radius):
    cx, cy = centre[0] * WIDTH, centre[1] * HEIGHT
    reach = radius * math.hypot(WIDTH, HEIGHT)
    rows = bytearray()
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        base = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
        rows.append(0)
        for x in range(WIDTH):
            d = math.hypot(x - cx, y - cy) / reach
            a = 0.28 * max(0.0, 1.0 - d) ** 2
            # A faint diagonal weave keeps large areas from banding.
            weave = 1.5 if (x + y) % 6 == 0 else 0.0
            rows.extend(min(255, int(base[i] * (1 - a) + glow[i] * a + weave)) for i in range(3))
    return bytes(rows)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    skin = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "skin")
    for name, top, bottom, glow, centre, radius in PICTURES:
        path = os.path.join(skin, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png(picture(top, bottom, glow, centre, radius)))
        print(path)


if __name__ == "__main__":
    main()
