#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the About dialog's two pictures: the banner (297 x 57) and the striped flag (70 x 48).

Standard library only and fully deterministic, so the committed PNGs can be rebuilt and checked:
    about_images.py            writes about_banner.png and about_flag.png beside this script
    about_images.py --check    exits 1 when the committed files' pixels differ from the drawing
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUPERSAMPLE = 4  # sub-samples per pixel edge, for smooth edges without a drawing library

BANNER_SIZE = (297, 57)
FLAG_SIZE = (70, 48)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def banner_colour(x, y):
    """Colour of the banner at a real-valued point: a night-to-sky gradient, a faint grid,
    a thermometer on the left and a warm sine trace running across."""
    w, h = BANNER_SIZE
    sky = mix((12, 34, 86), (96, 168, 226), x / w)
    sky = mix(sky, (255, 255, 255), 0.18 * (1.0 - y / h))
    if (x % 16.0) < 0.5 or (y % 12.0) < 0.5:
        sky = mix(sky, (255, 255, 255), 0.12)
    # Thermometer: a white glass tube with a rounded top, a red bulb and a red column.
    cx, bulb_y, bulb_r, tube_r, tube_top = 24.0, 43.0, 8.5, 4.0, 8.0
    in_tube = abs(x - cx) <= tube_r and tube_top <= y <= bulb_y
    in_cap = math.hypot(x - cx, y - tube_top) <= tube_r
    if math.hypot(x - cx, y - bulb_y) <= bulb_r:
        return (206, 32, 41) if math.hypot(x - cx, y - bulb_y) <= bulb_r - 2.0 else (245, 245, 250)
    if in_tube or in_cap:
        if abs(x - cx) <= tube_r - 1.6 and 20.0 <= y:
            return (206, 32, 41)
        return (245, 245, 250)
    # Scale marks right of the tube.
    if 30.0 <= x <= 34.0 and 10.0 <= y <= 38.0 and (y - 10.0) % 7.0 < 1.0:
        return (235, 240, 250)
    # The trace: a damped sine from the thermometer to the right edge, with a soft glow.
    if x >= 40.0:
        t = (x - 40.0) / (w - 40.0)
        trace_y = h / 2 + (h * 0.3) * math.sin(t * 3.2 * math.pi) * (1.0 - 0.45 * t)
        d = abs(y - trace_y)
        if d <= 1.3:
            return (255, 214, 102)
        if d <= 4.0:
            return mix(sky, (255, 214, 102), 0.35 * (1.0 - (d - 1.3) / 2.7))
    return sky


def flag_colour(x, y):
    """White, blue and red horizontal stripes inside a thin grey frame."""
    w, h = FLAG_SIZE
    if x < 1 or y < 1 or x >= w - 1 or y >= h - 1:
        return (128, 128, 128)
    stripe = int((y - 1) * 3 // (h - 2))
    return [(255, 255, 255), (0, 57, 166), (213, 43, 30)][stripe]


def render(size, colour, smooth):
    w, h = size
    rows = []
    n = SUPERSAMPLE if smooth else 1
    for py in range(h):
        row = bytearray()
        for px in range(w):
            acc = [0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = colour(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    for i in range(3):
                        acc[i] += c[i]
            row += bytes(min(255, max(0, int(round(v / (n * n))))) for v in acc)
        rows.append(bytes(row))
    return rows


def png_bytes(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    w, h = size
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)  # 8-bit RGB, no interlace
    raw = b"".join(b"\x00" + r for r in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def png_pixels(data):
    """The raw scan lines of a PNG written by png_bytes."""
    pos, idat = 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return zlib.decompress(idat)


PICTURES = [
    ("about_banner.png", BANNER_SIZE, banner_colour, True),
    ("about_flag.png", FLAG_SIZE, flag_colour, False),
]


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, size, colour, smooth in PICTURES:
        data = png_bytes(size, render(size, colour, smooth))
        path = os.path.join(HERE, name)
        if check:
            try:
                with open(path, "rb") as f:
                    same = png_pixels(f.read()) == png_pixels(data)
            except (OSError, zlib.error, struct.error):
                same = False
            if not same:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("out of date: " + ", ".join(stale) + " (run assets/about_images.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
