#!/usr/bin/env python3
"""Makes the thermometer scale picture ThermBG.png and the alarm sound WARNING.wav.

Standard library only and deterministic: the same files byte for byte on every run.
  make_assets.py            writes both files beside this script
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


# ---------------------------------------------------------------- main

def outputs():
    return {"ThermBG.png": png_bytes(make_picture()), "WARNING.wav": wav_bytes(make_sound())}


def main():
    check = "--check" in sys.argv[1:]
    status = 0
    for name, data in outputs().items():
        path = os.path.join(HERE, name)
        if check:
            with open(path, "rb") as f:
                if f.read() != data:
                    print("%s differs from what make_assets.py makes" % name)
                    status = 1
        else:
            with open(path, "wb") as f:
                f.write(data)
    return status


if __name__ == "__main__":
    sys.exit(main())
