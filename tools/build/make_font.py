#!/usr/bin/env python3
"""Converts an 8x8 PC Screen Font (version 1, gzipped or not) into the
console's 1bpp glyph table and, with --tiles, the tiles the console loads.

Glyph table: 96 glyphs of 8 bytes, row 0 first, bit 7 the leftmost pixel:
the characters 0x20..0x7E, looked up through the font's Unicode table, then
the placeholder glyph that the console shows for every other byte (in the
place of 0x7F). The emulator tool decodes screen cells by exact match against
this table, so every glyph must differ from every other one.

Tiles: the same glyphs as 32 tiles of 4 bits a pixel, ready to copy to VRAM,
so that start-up converts nothing. The glyph of byte c is bit plane
(c >> 5) - 1 of tile c & 31; the console's palette bank c >> 5 shows only that
plane. Packing three glyphs a tile makes the copy a third of the size.
"""
import argparse
import gzip
import struct
import sys

FIRST_CHAR = 0x20
LAST_CHAR = 0x7E
GLYPH_ROWS = 8

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE_512 = 0x01
PSF1_MODE_HAS_TABLE = 0x06
PSF1_SEPARATOR = 0xFFFF
PSF1_START_SEQUENCE = 0xFFFE

# A hollow box with a dot in it: no printable character looks like it, so a
# stray byte on the screen is visibly not text.
PLACEHOLDER = bytes([
    0b11111110,
    0b10000010,
    0b10000010,
    0b10010010,
    0b10000010,
    0b10000010,
    0b11111110,
    0b00000000,
])


TILES = 32
PLANES = 3  # banks 1, 2 and 3: bytes 0x20..0x7F


class FontError(Exception):
    pass


def parse_psf1(data):
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE_512 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    mapping = {}
    if mode & PSF1_MODE_HAS_TABLE:
        table = data[4 + count * height:]
        values = struct.unpack("<%dH" % (len(table) // 2), table[:len(table) // 2 * 2])
        glyph, in_sequence = 0, False
        for v in values:
            if v == PSF1_SEPARATOR:
                glyph, in_sequence = glyph + 1, False
            elif v == PSF1_START_SEQUENCE:
                in_sequence = True
            elif not in_sequence and glyph < count:
                mapping.setdefault(v, glyph)
    return 8, height, glyphs, mapping


def load_font(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] != PSF1_MAGIC:
        raise FontError("%s: not a PC Screen Font (version 1)" % path)
    width, height, glyphs, mapping = parse_psf1(data)
    if width != 8 or height != GLYPH_ROWS:
        raise FontError("%s: glyphs are %dx%d, the console needs 8x8" % (path, width, height))
    return glyphs, mapping


def glyph_table(glyphs, mapping):
    table = []
    for c in range(FIRST_CHAR, LAST_CHAR + 1):
        # Without a Unicode table a PSF font is in code page order, which
        # agrees with ASCII here.
        index = mapping.get(c, c) if mapping else c
        if index >= len(glyphs):
            raise FontError("no glyph for character 0x%02X" % c)
        table.append(bytes(glyphs[index]))
    table.append(PLACEHOLDER)
    seen = {}
    for tile, g in enumerate(table):
        if g in seen:
            raise FontError("tiles %d and %d have the same glyph" % (seen[g], tile))
        seen[g] = tile
    return b"".join(table)


def plane_tiles(table):
    """The glyph table as 4-bit tiles: one 32-bit word a row, the leftmost
    pixel in the low nibble; bit p of a pixel is the glyph of byte
    (p + 1) * 32 + tile."""
    out = bytearray()
    for tile in range(TILES):
        for row in range(GLYPH_ROWS):
            word = 0
            for plane in range(PLANES):
                glyph = (plane + 1) * 32 + tile - FIRST_CHAR
                bits = table[glyph * GLYPH_ROWS + row]
                for x in range(8):
                    if bits & (0x80 >> x):
                        word |= 1 << (4 * x + plane)
            out += struct.pack("<I", word)
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("font", help="an 8x8 .psf or .psf.gz file")
    parser.add_argument("output", help="the 768-byte glyph table to write")
    parser.add_argument("--tiles", help="also write the 1 KiB of 4-bit tiles here")
    args = parser.parse_args()
    try:
        table = glyph_table(*load_font(args.font))
    except (OSError, FontError) as e:
        print("make_font: error: %s" % e, file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(table)
    if args.tiles:
        with open(args.tiles, "wb") as f:
            f.write(plane_tiles(table))
    return 0


if __name__ == "__main__":
    sys.exit(main())
