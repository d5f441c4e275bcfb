#!/usr/bin/env python3
"""Draws the program's desktop icon (a blue X on a dark rounded square, as the skin's logo) for the
desktop's hicolor theme: packaging/icons/hicolor/<N>x<N>/apps/orvant-x80-pro.png at the usual sizes and
packaging/icons/hicolor/scalable/apps/orvant-x80-pro.svg, from the same geometry.

Run from anywhere: python3 tools/skinart/app_icon.py [icons folder]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skinart import ACCENT, Canvas, draw, rrect, segment, write  # noqa: E402

NAME = "orvant-x80-pro"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The geometry on a 64-unit square.
BACK = (0x1C, 0x1F, 0x26)
SQUARE = (2, 2, 62, 62, 12)
STROKES = ((20, 20, 44, 44), (44, 20, 20, 44))
STROKE_WIDTH = 7


def hex_colour(rgb):
    return "#%02X%02X%02X" % rgb


def png_icon(size):
    k = size / 64.0
    c = Canvas(size, size)
    x0, y0, x1, y1, r = SQUARE
    draw(c, rrect(x0 * k, y0 * k, x1 * k, y1 * k, r * k), BACK)
    for xa, ya, xb, yb in STROKES:
        draw(c, segment(xa * k, ya * k, xb * k, yb * k, STROKE_WIDTH * k), ACCENT)
    return c


def svg_icon():
    x0, y0, x1, y1, r = SQUARE
    lines = "".join(
        '  <line x1="%g" y1="%g" x2="%g" y2="%g"/>\n' % stroke for stroke in STROKES)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
            '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>\n'
            '  <g stroke="%s" stroke-width="%g" stroke-linecap="round">\n%s  </g>\n'
            '</svg>\n' % (x0, y0, x1 - x0, y1 - y0, r, hex_colour(BACK), hex_colour(ACCENT), STROKE_WIDTH,
                          lines.replace("  <line", "    <line")))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    icons = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "packaging", "icons", "hicolor")
    for size in SIZES:
        write(os.path.join(icons, "%dx%d" % (size, size), "apps", NAME + ".png"), png_icon(size))
    scalable = os.path.join(icons, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, NAME + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg_icon())


if __name__ == "__main__":
    main()
