#!/usr/bin/env python3
"""Checks the finished multiboot image and the ELF it came from.

Re-derives every header rule from the hardware's side rather than from
make_header.py: the three entry branches land on the start-up code, the
fixed fields hold what the BIOS and the loaders look for, the complement check
adds up, the logo is the console's or absent as the build said, the
program links no heap and no C library stdio, and the clock driver's
functions all sit in IWRAM.
"""
import argparse
import re
import subprocess
import sys
import zlib

import bus_facts

HEADER_END = 0xE4
MULTIBOOT_MAX = bus_facts.value("MULTIBOOT_MAX_BYTES")
EWRAM = 0x02000000
LOGO_CRC32 = 0xD0BEB55E

# The clock driver's own functions (not the call veneers the linker adds,
# whose names begin with "__"): each one touches the port, so each must run
# from IWRAM, where no phase depends on EWRAM's wait states.
DRIVER = re.compile(r"^_ZL?\d+rtc_\w+$")
DRIVER_ENTRIES = ("_Z10rtc_enablev", "_Z9rtc_resetv", "_Z14rtc_set_statusi", "_Z7rtc_getPh", "_Z7rtc_setPKh")

# Anything here means a heap or newlib's stdio (which allocates its buffers)
# made it into the program.
FORBIDDEN = re.compile(r"^(_?(malloc|free|calloc|realloc|sbrk)(_r)?|__malloc_\w+|_sbrk_r|"
                       r"_Zn[wa]\w*|_Zd[la]\w*|_write(_r)?|__sfvwrite_r|_vfiprintf_r|__swsetup_r)$")


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)


def arm_branch_target(image, offset):
    word = int.from_bytes(image[offset:offset + 4], "little")
    if word >> 24 != 0xEA:  # B, condition "always", no link
        return None
    displacement = word & 0xFFFFFF
    if displacement & 0x800000:
        displacement -= 1 << 24
    return offset + 8 + 4 * displacement


def symbols(nm, elf):
    out = subprocess.run([nm, elf], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
        elif len(parts) == 2:  # undefined: no address
            table[parts[1]] = None
    return table


def check_header(c, image, logo_expected, start):
    c.expect(len(image) % 16 == 0, "size %d is not whole 16-byte transfer blocks" % len(image))
    c.expect(HEADER_END < len(image) <= MULTIBOOT_MAX, "size %d is outside the multiboot range" % len(image))
    for offset in (0x00, 0xC0, 0xE0):
        target = arm_branch_target(image, offset)
        c.expect(target == start, "entry at 0x%02X: %s, not a branch to the start-up code at 0x%X"
                 % (offset, "no branch" if target is None else "branch to 0x%X" % target, start))
    logo = image[0x04:0xA0]
    if logo_expected:
        c.expect(zlib.crc32(logo) == LOGO_CRC32, "logo CRC-32 is 0x%08x" % zlib.crc32(logo))
    else:
        c.expect(logo == bytes(156), "no logo was given, yet the logo area is not zero")
    c.expect(image[0xA0:0xAC] == b"KESTRIN".ljust(12, b"\0"), "title field is %r" % image[0xA0:0xAC])
    c.expect(re.fullmatch(rb"[A-Z0-9]{4}", image[0xAC:0xB0]) is not None,
             "game code %r is not four upper-case letters or digits" % image[0xAC:0xB0])
    c.expect(re.fullmatch(rb"[A-Z0-9]{2}", image[0xB0:0xB2]) is not None,
             "maker code %r is not two upper-case letters or digits" % image[0xB0:0xB2])
    c.expect(image[0xB2] == 0x96, "fixed byte at 0xB2 is 0x%02X" % image[0xB2])
    c.expect(image[0xB3:0xBC] == bytes(9), "unit code, device type or reserved bytes are not zero")
    # The BIOS adds up 0xA0..0xBD with 0x19 and wants a multiple of 256.
    c.expect((sum(image[0xA0:0xBE]) + 0x19) % 256 == 0, "complement check at 0xBD does not add up")
    c.expect(image[0xBE:0xC0] == b"\0\0", "reserved bytes at 0xBE are not zero")


def check_elf(c, table):
    bad = sorted(name for name in table if FORBIDDEN.match(name))
    c.expect(not bad, "heap or stdio symbols linked: %s" % ", ".join(bad))
    # Our own formatter, placed in IWRAM, not the C library's.
    address = table.get("_Z7iprintfPKcz")
    c.expect(address is not None and address >> 24 == 0x03, "iprintf is not the project's IWRAM one")
    for name in DRIVER_ENTRIES:
        c.expect(name in table, "the clock driver's %s is missing" % name)
    outside = sorted(name for name, at in table.items()
                     if DRIVER.match(name) and (at is None or at >> 24 != 0x03))
    c.expect(not outside, "clock driver code outside IWRAM: %s" % ", ".join(outside))


def tile_glyph(tiles, c):
    """The 1bpp rows of byte c's glyph as the console draws it: bit plane
    (c >> 5) - 1 of tile c & 31, the leftmost pixel in a row's low nibble."""
    tile, plane = c & 31, (c >> 5) - 1
    rows = bytearray()
    for row in range(8):
        word = int.from_bytes(tiles[tile * 32 + row * 4:tile * 32 + row * 4 + 4], "little")
        rows.append(sum(0x80 >> x for x in range(8) if word >> (4 * x + plane) & 1))
    return bytes(rows)


def check_font(c, font, image, address):
    # The emulator tool decodes the screen with the font file: the tiles the
    # image draws with must show exactly its glyphs.
    glyphs = [font[i:i + 8] for i in range(0, len(font), 8)]
    c.expect(len(font) == 96 * 8, "font has %d bytes, not 96 glyphs of 8" % len(font))
    c.expect(address is not None, "the image has no font tiles")
    if address is not None and len(font) == 96 * 8:
        tiles = image[address - EWRAM:address - EWRAM + 32 * 32]
        drawn = [tile_glyph(tiles, ch) for ch in range(0x20, 0x80)]
        c.expect(drawn == glyphs, "the image's tiles do not draw the font file's glyphs")
        # Plane 3 belongs to no glyph.
        c.expect(all(b & 0x88 == 0 for b in tiles), "the tiles have ink in bit plane 3")
    c.expect(glyphs[:1] == [bytes(8)], "the space glyph is not empty")
    c.expect(len(set(glyphs)) == len(glyphs), "two glyphs are the same")
    c.expect(glyphs[-1:] != [bytes(8)], "the placeholder glyph is empty")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--image", required=True)
    parser.add_argument("--elf", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--font", required=True)
    parser.add_argument("--logo", choices=("yes", "no"), required=True,
                        help="whether the build was given a logo")
    args = parser.parse_args()

    with open(args.image, "rb") as f:
        image = f.read()
    with open(args.font, "rb") as f:
        font = f.read()
    table = symbols(args.nm, args.elf)
    start = table.get("start")

    c = Checks()
    c.expect(start is not None, "the ELF has no start-up label 'start'")
    check_header(c, image, args.logo == "yes", (start or 0) - EWRAM)
    check_elf(c, table)
    check_font(c, font, image, table.get("kestrin_font_tiles"))
    for failure in c.failures:
        print("check_image: FAIL: %s" % failure)
    print("check_image: %s: %d bytes, %s" % (args.image, len(image), "bad" if c.failures else "good"))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
