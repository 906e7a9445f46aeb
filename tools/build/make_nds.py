#!/usr/bin/env python3
"""Makes the DS image (.nds) from the ARM9 and ARM7 parts.

The header is GBATEK's ("DS Cartridge Header"), laid out for a homebrew
image with no secure area and no file system: the ARM9 part at 0x200, the
ARM7 part after it at the next 0x200 boundary, each entered at its load
address (the start-up code comes first in each), sizes padded to whole words,
the file to whole 0x200 blocks. The logo is the GBA's, from a file the user
names, as for the GBA image (make_header.read_logo); without one the logo
area and its CRC stay zero. The header CRC comes last.

  make_nds.py ARM9.bin ARM7.bin OUT.nds [--logo FILE]
"""
import argparse
import sys

import make_header

HEADER_SIZE = 0x200
BLOCK = 0x200
TITLE = b"KESTRIN"
TITLE_SIZE = 12
# Homebrew's game code, as melonDS takes it; no maker code.
GAME_CODE = b"####"
MAKER_CODE = b"\0\0"

ARM9_RAM = 0x02000000
ARM9_RAM_END = 0x023BFE00  # where the loadable area of main RAM ends
ARM7_RAM = 0x03800000
ARM7_RAM_END = 0x03807E00  # the end of the ARM7's loadable WRAM area
CHIP_BASE = 128 * 1024     # the device capacity field: 128 KiB << n
# Neither emulator reads it; GBATEK gives this value.
HEADER_SIZE_FIELD = 0x4000

# Field offsets.
TITLE_AT = 0x000
GAME_CODE_AT = 0x00C
MAKER_CODE_AT = 0x010
UNIT_CODE_AT = 0x012
CAPACITY_AT = 0x014
ARM9_AT = 0x020   # ROM offset, entry, RAM address, size: four words
ARM7_AT = 0x030
TOTAL_SIZE_AT = 0x080
HEADER_SIZE_AT = 0x084
LOGO_AT = 0x0C0
LOGO_SIZE = 156
LOGO_CRC_AT = 0x15C
HEADER_CRC_AT = 0x15E
LOGO_CRC = 0xCF56


class HeaderError(Exception):
    pass


def crc16(data):
    """CRC-16/MODBUS, as the DS's BIOS computes the header's two CRCs."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def put_word(buffer, at, value):
    buffer[at:at + 4] = value.to_bytes(4, "little")


def round_up(n, unit):
    return -(-n // unit) * unit


def capacity(size):
    n = 0
    while CHIP_BASE << n < size:
        n += 1
    return n


def build(arm9, arm7, logo):
    arm9 = bytes(arm9) + bytes(-len(arm9) % 4)
    arm7 = bytes(arm7) + bytes(-len(arm7) % 4)
    if not arm9 or not arm7:
        raise HeaderError("an empty ARM9 or ARM7 part")
    if ARM9_RAM + len(arm9) > ARM9_RAM_END:
        raise HeaderError("the ARM9 part of %d bytes is over its load area's %d"
                          % (len(arm9), ARM9_RAM_END - ARM9_RAM))
    if ARM7_RAM + len(arm7) > ARM7_RAM_END:
        raise HeaderError("the ARM7 part of %d bytes is over its load area's %d"
                          % (len(arm7), ARM7_RAM_END - ARM7_RAM))
    if logo is not None and len(logo) != LOGO_SIZE:
        raise HeaderError("a logo of %d bytes, not %d" % (len(logo), LOGO_SIZE))

    arm9_offset = HEADER_SIZE
    arm7_offset = round_up(arm9_offset + len(arm9), BLOCK)
    total = round_up(arm7_offset + len(arm7), BLOCK)

    image = bytearray(total)
    image[arm9_offset:arm9_offset + len(arm9)] = arm9
    image[arm7_offset:arm7_offset + len(arm7)] = arm7

    image[TITLE_AT:TITLE_AT + TITLE_SIZE] = TITLE.ljust(TITLE_SIZE, b"\0")
    image[GAME_CODE_AT:GAME_CODE_AT + 4] = GAME_CODE
    image[MAKER_CODE_AT:MAKER_CODE_AT + 2] = MAKER_CODE
    image[UNIT_CODE_AT] = 0  # NDS
    image[CAPACITY_AT] = capacity(total)
    for at, offset, ram, part in ((ARM9_AT, arm9_offset, ARM9_RAM, arm9),
                                  (ARM7_AT, arm7_offset, ARM7_RAM, arm7)):
        put_word(image, at, offset)
        put_word(image, at + 4, ram)  # entry: the start-up code opens the part
        put_word(image, at + 8, ram)
        put_word(image, at + 12, len(part))
    put_word(image, TOTAL_SIZE_AT, total)
    put_word(image, HEADER_SIZE_AT, HEADER_SIZE_FIELD)
    if logo is not None:
        image[LOGO_AT:LOGO_AT + LOGO_SIZE] = logo
        image[LOGO_CRC_AT:LOGO_CRC_AT + 2] = crc16(logo).to_bytes(2, "little")
    image[HEADER_CRC_AT:HEADER_CRC_AT + 2] = crc16(image[:HEADER_CRC_AT]).to_bytes(2, "little")
    return bytes(image)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("arm9", help="the ARM9 part (objcopy -O binary)")
    parser.add_argument("arm7", help="the ARM7 part (objcopy -O binary)")
    parser.add_argument("output", help="the finished .nds image")
    parser.add_argument("--logo", help="a 156-byte logo file, or a cartridge image holding it")
    args = parser.parse_args(argv)
    try:
        logo = make_header.read_logo(args.logo) if args.logo else None
        with open(args.arm9, "rb") as f:
            arm9 = f.read()
        with open(args.arm7, "rb") as f:
            arm7 = f.read()
        image = build(arm9, arm7, logo)
    except (OSError, HeaderError, make_header.HeaderError) as e:
        print("make_nds: error: %s" % e, file=sys.stderr)
        return 1
    # Without a logo the area stays zero: configure says so, once, at the
    # first configure of the tree (not at every image this makes).
    with open(args.output, "wb") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
