#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the thermometer scale picture ThermBG.png, the alarm sound WARNING.wav and the
program's icon icons/qm52-<N>.png at the usual sizes.

Standard library only and deterministic: the same files byte for byte on every run (the
drawing uses only arithmetic and square roots, which are exact to the last bit everywhere).
  make_assets.py            writes the files beside this script
  make_assets.py --check    compares them with the committed files, exit code 1 on a difference
"""

import math
import os
import struct
import sys
import zlib
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- ThermBG.png

PICTURE_WIDTH = 53
PICTURE_HEIGHT = 156
SILVER = (0xC0, 0xC0, 0xC0)        # the background, stored fully transparent
TUBE_FILL = (0xE0, 0xE0, 0xE0)     # the empty tube, as the drawing paints it
TUBE_SHADOW = (0x94, 0x94, 0x94)   # the right edge, the bulb shadow's grey
TUBE_LIGHT = (0xF8, 0xF8, 0xF8)    # the lighter left edge
TUBE_LEFT, TUBE_RIGHT = 36, 50     # columns of the tube
TUBE_TOP, TUBE_BOTTOM = 1, 146     # rows of the tube
MARK_COLOUR = (0x00, 0x00, 0x00)
MAJOR_MARK = (27, 34)              # columns of a labelled mark
MINOR_MARK = (31, 34)              # columns of a 5-degree mark
LABEL_RIGHT = 25                   # labels end left of this column
LABELLED = (125, 100, 75, 50, 25, 0, -25, -55)

# Digits 3 pixels wide, 5 high ('#' set); the point and the minus sign are narrower.
GLYPHS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
    ".": [".", ".", ".", ".", "#"],
    "-": ["..", "..", "##", "..", ".."],
}
GLYPH_HEIGHT = 5


def mark_row(temp):
    """Row of the scale mark of temp: one above where the drawn column's end lies, since the
    column is drawn with a 3-pixel pen whose round cap reaches one row higher."""
    exact = Fraction(180 - (temp + 55)) * 47 / 60
    return round(exact) + 7 - 1  # Fraction rounds a half to the even neighbour


def make_picture():
    pixels = [[SILVER + (0,) for _ in range(PICTURE_WIDTH)] for _ in range(PICTURE_HEIGHT)]

    def put(x, y, rgb):
        pixels[y][x] = rgb + (255,)

    # The tube: a rounded top, a flat open bottom that the bulb covers.
    centre = Fraction(TUBE_LEFT + TUBE_RIGHT + 1, 2)
    radius = Fraction(TUBE_RIGHT - TUBE_LEFT + 1, 2)
    for y in range(TUBE_TOP, TUBE_BOTTOM + 1):
        row = [x for x in range(TUBE_LEFT, TUBE_RIGHT + 1)
               if y >= TUBE_TOP + radius
               or (x + Fraction(1, 2) - centre) ** 2 + (y + Fraction(1, 2) - TUBE_TOP - radius) ** 2
               <= radius ** 2]
        for x in row:
            put(x, y, TUBE_FILL)
        if row:
            put(row[0], y, TUBE_LIGHT)
            put(row[-1], y, TUBE_SHADOW)

    # The scale: a short mark every 5 degrees, a long labelled one at the named values.
    for temp in range(-55, 126, 5):
        left, right = MAJOR_MARK if temp in LABELLED else MINOR_MARK
        for x in range(left, right + 1):
            put(x, mark_row(temp), MARK_COLOUR)
    for temp in LABELLED:
        text = "%.1f" % temp
        width = sum(len(GLYPHS[c][0]) + 1 for c in text) - 1
        x = LABEL_RIGHT - width
        top = mark_row(temp) - GLYPH_HEIGHT // 2
        top = min(max(top, 0), PICTURE_HEIGHT - GLYPH_HEIGHT)
        for c in text:
            glyph = GLYPHS[c]
            for gy, line in enumerate(glyph):
                for gx, cell in enumerate(line):
                    if cell == "#":
                        put(x + gx, top + gy, MARK_COLOUR)
            x += len(glyph[0]) + 1
    return pixels


def png_bytes(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------- WARNING.wav

SAMPLE_RATE = 11025
DATA_BYTES = 57662            # about 5.2 seconds
SILENCE = 128                 # unsigned 8-bit zero line
AMPLITUDE = 90


def make_sound():
    """A two-tone alarm: four bars, each a rising chirp then two short high beeps. Every
    note fades in and out, so the sound loops without a click."""
    samples = bytearray([SILENCE] * DATA_BYTES)
    bar = DATA_BYTES // 4

    def note(start, length, f0, f1):
        fade = min(length // 8, 200)
        phase = 0.0
        for i in range(length):
            freq = f0 + (f1 - f0) * i / length
            phase += 2 * math.pi * freq / SAMPLE_RATE
            envelope = min(1.0, i / fade, (length - 1 - i) / fade)
            # A little third harmonic gives the tone an edge that carries.
            value = math.sin(phase) + 0.3 * math.sin(3 * phase)
            samples[start + i] = SILENCE + int(round(AMPLITUDE / 1.3 * envelope * value))

    for b in range(4):
        base = b * bar
        note(base, bar * 45 // 100, 620.0, 1240.0)
        note(base + bar * 52 // 100, bar * 18 // 100, 1480.0, 1480.0)
        note(base + bar * 75 // 100, bar * 18 // 100, 1480.0, 1480.0)
    return bytes(samples)


def wav_bytes(samples):
    fmt = struct.pack("<HHIIHH", 1, 1, SAMPLE_RATE, SAMPLE_RATE, 1, 8)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(samples)) + samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ---------------------------------------------------------------- icons/qm52-<N>.png

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
# The art in a unit square: a rounded tile, a glass thermometer with a red column on it and
# three scale marks beside the tube. Each shape is a signed distance (negative inside), so
# every size is drawn sharp and smoothed over one pixel at its edges.
TILE_TOP = (0x4A, 0x9C, 0xE0)
TILE_BOTTOM = (0x16, 0x4C, 0x90)
TILE_HALF, TILE_RADIUS = 0.47, 0.17
OUTLINE = (0x0C, 0x26, 0x48)
GLASS = (0xF4, 0xF8, 0xFC)
MERCURY = (0xE8, 0x22, 0x1E)
TUBE_X, TUBE_TOP_Y, TUBE_BOTTOM_Y, TUBE_RADIUS = 0.44, 0.20, 0.66, 0.09
BULB_Y, BULB_RADIUS = 0.74, 0.15
COLUMN_TOP_Y, COLUMN_RADIUS, MERCURY_BULB_RADIUS = 0.40, 0.045, 0.105
OUTLINE_WIDTH = 0.035
MARKS_X = (0.60, 0.75)
MARKS_Y = (0.25, 0.35, 0.45, 0.55)
MARK_HALF_HEIGHT = 0.022


def distance_to_tile(x, y):
    qx = abs(x - 0.5) - TILE_HALF + TILE_RADIUS
    qy = abs(y - 0.5) - TILE_HALF + TILE_RADIUS
    outside = math.sqrt(max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2)
    return outside + min(max(qx, qy), 0.0) - TILE_RADIUS


def distance_to_vertical_capsule(x, y, cx, top, bottom, radius):
    nearest = min(max(y, top), bottom)
    return math.sqrt((x - cx) ** 2 + (y - nearest) ** 2) - radius


def distance_to_thermometer(x, y, grow):
    tube = distance_to_vertical_capsule(x, y, TUBE_X, TUBE_TOP_Y, BULB_Y, TUBE_RADIUS + grow)
    bulb = math.sqrt((x - TUBE_X) ** 2 + (y - BULB_Y) ** 2) - BULB_RADIUS - grow
    return min(tube, bulb)


def distance_to_mercury(x, y):
    column = distance_to_vertical_capsule(x, y, TUBE_X, COLUMN_TOP_Y, BULB_Y, COLUMN_RADIUS)
    bulb = math.sqrt((x - TUBE_X) ** 2 + (y - BULB_Y) ** 2) - MERCURY_BULB_RADIUS
    return min(column, bulb)


def distance_to_marks(x, y):
    dx = max(MARKS_X[0] - x, x - MARKS_X[1])
    dy = min(abs(y - mark) for mark in MARKS_Y) - MARK_HALF_HEIGHT
    return math.sqrt(max(dx, 0.0) ** 2 + max(dy, 0.0) ** 2) + min(max(dx, dy), 0.0)


def over(below, colour, coverage):
    """Straight-alpha "over": colour at coverage laid on the RGBA value below."""
    r, g, b, a = below
    top = coverage
    alpha = top + a * (1.0 - top)
    if alpha == 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(c * top + d * a * (1.0 - top)) / alpha for c, d in zip(colour, (r, g, b))]
    return (mix[0], mix[1], mix[2], alpha)


def make_icon(size):
    def coverage(distance):  # distance in unit lengths; one pixel of smoothing
        return min(1.0, max(0.0, 0.5 - distance * size))

    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) / size, (py + 0.5) / size
            tile = tuple(t + (b - t) * y for t, b in zip(TILE_TOP, TILE_BOTTOM))
            pixel = over((0.0, 0.0, 0.0, 0.0), tile, coverage(distance_to_tile(x, y)))
            pixel = over(pixel, OUTLINE, coverage(distance_to_thermometer(x, y, OUTLINE_WIDTH)))
            pixel = over(pixel, GLASS, coverage(distance_to_thermometer(x, y, 0.0)))
            pixel = over(pixel, MERCURY, coverage(distance_to_mercury(x, y)))
            pixel = over(pixel, GLASS, coverage(distance_to_marks(x, y)))
            row.append(tuple(int(round(c)) for c in pixel[:3]) + (int(round(pixel[3] * 255)),))
        rows.append(row)
    return rows


# ---------------------------------------------------------------- main

def outputs():
    files = {"ThermBG.png": png_bytes(make_picture()), "WARNING.wav": wav_bytes(make_sound())}
    for size in ICON_SIZES:
        files["icons/qm52-%d.png" % size] = png_bytes(make_icon(size))
    return files


def main():
    check = "--check" in sys.argv[1:]
    status = 0
    for name, data in outputs().items():
        path = os.path.join(HERE, name)
        if check:
            if not os.path.exists(path):
                print("%s is missing" % name)
                status = 1
                continue
            with open(path, "rb") as f:
                if f.read() != data:
                    print("%s differs from what make_assets.py makes" % name)
                    status = 1
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    return status


if __name__ == "__main__":
    sys.exit(main())
