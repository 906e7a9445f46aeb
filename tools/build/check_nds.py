#!/usr/bin/env python3
"""Checks the finished DS image (.nds) and the ELFs of its two parts.

Re-derives every header rule from GBATEK's "DS Cartridge Header" and from
what the loaders and emulators read (platform/nds/README.md), rather than
from make_nds.py: the parts lie inside the file, 0x200-aligned and apart, in
their load areas, entered at their start-up code; sizes are whole words; the
capacity covers the file; the fields nothing uses are zero; the logo and its
CRC are the GBA logo's or absent as the build said; the header CRC adds up.
Then the ARM9 program as the GBA image's check sees it: no heap and no C
library stdio, the clock driver, the formatter and the rest of the frame's drawing in the
instruction TCM,
the font tiles the font file's glyphs.
"""
import argparse
import re
import sys
import zlib

import check_image

FILE_BLOCK = 0x200
HEADER_SIZE = 0x200
ARM9_OFFSET = 0x200
ARM9_RAM, ARM9_RAM_END = 0x02000000, 0x023BFE00
ARM7_RAM, ARM7_RAM_END = 0x03800000, 0x03807E00
ITCM_END = 0x8000
LOGO_CRC32 = check_image.LOGO_CRC32
LOGO_CRC16 = 0xCF56


def crc16(data):
    """CRC-16/MODBUS (GBATEK's GetCRC16), written out again here."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def word(image, at):
    return int.from_bytes(image[at:at + 4], "little")


def half(image, at):
    return int.from_bytes(image[at:at + 2], "little")


def check_part(c, image, name, at, ram, ram_end, expected):
    """A part's four fields (ROM offset, entry, RAM address, size) at `at`;
    expected holds the ELF's start-up address and loaded size, when known."""
    offset, entry, address, size = (word(image, at + 4 * k) for k in range(4))
    c.expect(offset >= HEADER_SIZE and offset % FILE_BLOCK == 0,
             "%s offset 0x%X is not a 0x200 boundary past the header" % (name, offset))
    c.expect(0 < size and size % 4 == 0, "%s size %d is not a whole number of words" % (name, size))
    c.expect(offset + size <= len(image), "%s part runs past the end of the file" % name)
    c.expect(address == ram, "%s RAM address 0x%08X, not 0x%08X" % (name, address, ram))
    c.expect(ram <= address and address + size <= ram_end,
             "%s part does not fit its load area up to 0x%08X" % (name, ram_end))
    c.expect(address <= entry < address + size and entry % 4 == 0,
             "%s entry 0x%08X is not ARM code inside the part" % (name, entry))
    if expected:
        c.expect(entry == expected["start"], "%s entry 0x%08X is not the start-up code at 0x%08X"
                 % (name, entry, expected["start"]))
        c.expect(size == expected["size"], "%s size %d is not the ELF's %d loaded bytes"
                 % (name, size, expected["size"]))
    return offset, size


def check_header(c, image, logo_expected, arm9=None, arm7=None):
    c.expect(len(image) >= HEADER_SIZE and len(image) % FILE_BLOCK == 0,
             "size %d is not whole 0x200 blocks" % len(image))
    if len(image) < HEADER_SIZE:
        return
    c.expect(image[0x000:0x00C] == b"KESTRIN".ljust(12, b"\0"), "title field is %r" % image[0x000:0x00C])
    code = image[0x00C:0x010]
    c.expect(all(0x20 < b < 0x7F for b in code), "game code %r is not four ASCII characters" % code)
    maker = image[0x010:0x012]
    c.expect(maker == b"\0\0" or maker.isalnum(), "maker code %r is neither zero nor two ASCII" % maker)
    c.expect(image[0x012] == 0, "unit code 0x%02X is not 0 (NDS)" % image[0x012])
    c.expect(image[0x013] == 0 and image[0x015:0x020] == bytes(11),
             "seed select, region, version or autostart bytes are not zero")
    n = image[0x014]
    c.expect((128 * 1024) << n >= len(image) and (n == 0 or (128 * 1024) << (n - 1) < len(image)),
             "device capacity %d is not the smallest chip that holds %d bytes" % (n, len(image)))

    offset9, size9 = check_part(c, image, "ARM9", 0x020, ARM9_RAM, ARM9_RAM_END, arm9)
    c.expect(offset9 == ARM9_OFFSET, "ARM9 offset 0x%X, not 0x200 (no secure area)" % offset9)
    offset7, size7 = check_part(c, image, "ARM7", 0x030, ARM7_RAM, ARM7_RAM_END, arm7)
    c.expect(offset7 >= offset9 + size9, "the ARM7 part overlaps the ARM9 part")

    c.expect(image[0x040:0x080] == bytes(0x40),
             "file system, overlay, card bus, icon or secure-area fields are not zero")
    c.expect(word(image, 0x080) == len(image), "total used size %d is not the file's %d"
             % (word(image, 0x080), len(image)))
    c.expect(word(image, 0x084) == 0x4000, "header size field is 0x%X, not 0x4000" % word(image, 0x084))
    c.expect(image[0x088:0x0C0] == bytes(0x38) and image[0x160:0x200] == bytes(0xA0),
             "reserved or debug fields are not zero")

    logo = image[0x0C0:0x15C]
    if logo_expected:
        c.expect(zlib.crc32(logo) == LOGO_CRC32, "logo CRC-32 is 0x%08x, not the logo's" % zlib.crc32(logo))
        c.expect(half(image, 0x15C) == LOGO_CRC16 and crc16(logo) == LOGO_CRC16,
                 "logo CRC field is 0x%04X, not 0xCF56" % half(image, 0x15C))
    else:
        c.expect(logo == bytes(156) and half(image, 0x15C) == 0,
                 "no logo was given, yet the logo area or its CRC is not zero")
    c.expect(half(image, 0x15E) == crc16(image[:0x15E]), "header CRC 0x%04X does not add up (0x%04X)"
             % (half(image, 0x15E), crc16(image[:0x15E])))


def part_facts(table, start, end_symbol, ram):
    if start not in table or end_symbol not in table:
        return None
    size = table[end_symbol] - ram
    return {"start": table[start], "size": size + (-size % 4)}


# The frame's work that platform/nds/README.md counts as ARM code in the
# instruction TCM, so that each frame's drawing ends inside the vertical
# blank: the editor's drawing and reload, the console's per-character and
# per-row paths, the formatter, and the bottom screen's clock row and feed.
# By the name inside the mangled symbol, so that a static or a namespace
# changes nothing.
FRAME_PATHS = ("draw_editor", "load_edit_record", "console_print", "console_clear", "put_special",
               "format_field", "format_conversion", "ds_clock_feed", "ds_bottom_screen_clock")


def check_frame_paths(c, table):
    for path in FRAME_PATHS:
        named = re.compile(r"^_Z\w*?\d+%s" % path)
        found = [at for name, at in table.items() if named.match(name) and at is not None]
        c.expect(found and all(at < ITCM_END for at in found),
                 "the frame's %s is not in the instruction TCM (%s)"
                 % (path, "at 0x%08X" % max(found) if found else "no function of its own"))


def check_arm9_elf(c, table):
    bad = sorted(name for name in table if check_image.FORBIDDEN.match(name))
    c.expect(not bad, "heap or stdio symbols linked: %s" % ", ".join(bad))
    address = table.get("_Z7iprintfPKcz")
    c.expect(address is not None and address < ITCM_END, "iprintf is not the project's, in the TCM")
    for name in check_image.DRIVER_ENTRIES:
        c.expect(name in table, "the clock driver's %s is missing" % name)
    outside = sorted(name for name, at in table.items()
                     if check_image.DRIVER.match(name) and (at is None or at >= ITCM_END))
    c.expect(not outside, "clock driver code outside the instruction TCM: %s" % ", ".join(outside))
    check_frame_paths(c, table)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--image", required=True)
    parser.add_argument("--arm9-elf", required=True)
    parser.add_argument("--arm7-elf", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--font", required=True)
    parser.add_argument("--logo", choices=("yes", "no"), required=True,
                        help="whether the build was given a logo")
    args = parser.parse_args()

    with open(args.image, "rb") as f:
        image = f.read()
    with open(args.font, "rb") as f:
        font = f.read()
    table9 = check_image.symbols(args.nm, args.arm9_elf)
    table7 = check_image.symbols(args.nm, args.arm7_elf)
    arm9 = part_facts(table9, "_start", "__arm9_end", ARM9_RAM)
    arm7 = part_facts(table7, "_start", "__arm7_end", ARM7_RAM)

    c = check_image.Checks()
    c.expect(arm9 is not None, "the ARM9 ELF has no _start or __arm9_end")
    c.expect(arm7 is not None, "the ARM7 ELF has no _start or __arm7_end")
    check_header(c, image, args.logo == "yes", arm9, arm7)
    check_arm9_elf(c, table9)
    bad7 = sorted(name for name in table7 if check_image.FORBIDDEN.match(name))
    c.expect(not bad7, "heap or stdio symbols in the ARM7 part: %s" % ", ".join(bad7))
    # The ARM9 part as it lies in main RAM, where the tiles are addressed.
    size9 = word(image, 0x02C) if len(image) >= HEADER_SIZE else 0
    check_image.check_font(c, font, image[ARM9_OFFSET:ARM9_OFFSET + size9], table9.get("kestrin_font_tiles"))
    for failure in c.failures:
        print("check_nds: FAIL: %s" % failure)
    print("check_nds: %s: %d bytes, %s" % (args.image, len(image), "bad" if c.failures else "good"))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
