#!/usr/bin/env python3
"""Draws the installer's pictures: the two-state glyphs of its buttons and its icon.

usage: make_art.py <output folder>
Writes glyph_install.bmp, glyph_back.bmp (two 16x16 glyphs side by side: normal, disabled; the
bottom-left pixel's colour is transparent) and UpgradeSetup.ico (32x32, 32 bits).
"""
import os
import struct
import sys

TRANSPARENT = (255, 0, 255)


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows.append(row + b"\0" * (stride - len(row)))
    data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 54) + header + data


def grey(colour):
    level = sum(colour) // 3
    level = 128 + level // 2
    return (level, level, level)


def two_state(shape):
    """Normal glyph on the left, its greyed copy on the right."""
    def pixel(x, y):
        if y == 15 and x == 0:
            return TRANSPARENT
        colour = shape(x % 16, y)
        if colour is None:
            return TRANSPARENT
        return colour if x < 16 else grey(colour)
    return bmp24(32, 16, pixel)


def tick(x, y):
    """A green tick: a short stroke down to (6, 12) and a long one up to (14, 3)."""
    on_short = 2 <= x <= 6 and abs((y - 8) - (x - 2)) <= 1
    on_long = 6 <= x <= 14 and abs((y - 12) + (x - 6) * 9 / 8) <= 1.2
    return (0, 128, 0) if on_short or on_long else None


def back_arrow(x, y):
    """A dark red arrow pointing left."""
    head = 2 <= x <= 7 and abs(y - 8) <= x - 2
    shaft = 7 <= x <= 14 and 6 <= y <= 10
    return (160, 0, 0) if head or shaft else None


def icon():
    """32x32: a navy box with a white down arrow into a tray, on a transparent ground."""
    size = 32
    pixels = []
    for y in range(size - 1, -1, -1):
        for x in range(size):
            inside = 3 <= x <= 28 and 3 <= y <= 28
            arrow = (13 <= x <= 18 and 7 <= y <= 16) or (y >= 16 and y <= 22 and abs(x - 15.5) <= 22 - y)
            tray = 8 <= x <= 23 and 24 <= y <= 25
            if not inside:
                pixels.append((0, 0, 0, 0))
            elif arrow or tray:
                pixels.append((255, 255, 255, 255))
            else:
                pixels.append((128, 0, 0, 255))  # BGRA navy
    xor = b"".join(bytes(p) for p in pixels)
    mask = b"\0" * (4 * size)  # 1 bit per pixel, rows padded to 32 bits; alpha decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "glyph_install.bmp"), "wb") as f:
        f.write(two_state(tick))
    with open(os.path.join(out, "glyph_back.bmp"), "wb") as f:
        f.write(two_state(back_arrow))
    with open(os.path.join(out, "UpgradeSetup.ico"), "wb") as f:
        f.write(icon())


if __name__ == "__main__":
    main()
