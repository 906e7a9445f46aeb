#!/usr/bin/env python3
"""Completes the header of the multiboot image.

The start-up code already holds the three entry branches (0x00, 0xC0, 0xE0);
this fills in the rest: the logo, the title and codes, the fixed byte, the
complement check. The logo is the console maker's bitmap and is never part of
the sources: it comes from a file the user names, or the area stays zero.

  make_header.py IMAGE.bin OUT.gba [--logo FILE]   write the finished image
  make_header.py --check-logo FILE                 only validate a logo file
"""
import argparse
import sys
import zlib

import bus_facts

HEADER_SIZE = 0xE4
LOGO_OFFSET = 0x04
LOGO_SIZE = 156
LOGO_CRC32 = 0xD0BEB55E
TITLE_OFFSET = bus_facts.value("HEADER_TITLE_OFFSET")
TITLE_SIZE = bus_facts.value("CART_TITLE_LEN")
GAME_CODE_OFFSET = bus_facts.value("HEADER_GAME_CODE_OFFSET")
GAME_CODE_SIZE = bus_facts.value("HEADER_GAME_CODE_LEN")
MAKER_CODE_OFFSET = bus_facts.value("HEADER_MAKER_CODE_OFFSET")
MAKER_CODE_SIZE = bus_facts.value("HEADER_MAKER_CODE_LEN")
FIXED_OFFSET = bus_facts.value("HEADER_FIXED_OFFSET")
FIXED_VALUE = bus_facts.value("HEADER_FIXED_VALUE")
VERSION_OFFSET = 0xBC
COMPLEMENT_OFFSET = bus_facts.value("HEADER_COMPLEMENT_OFFSET")
COMPLEMENT_BIAS = bus_facts.value("HEADER_COMPLEMENT_BIAS")
MULTIBOOT_MAX = bus_facts.value("MULTIBOOT_MAX_BYTES")
# The link-cable transfer moves whole blocks of 16 bytes.
TRANSFER_BLOCK = 16

TITLE = b"KESTRIN"
# Not any released game's: emulators key per-game settings on this code.
GAME_CODE = b"ZKST"
MAKER_CODE = b"ZZ"
VERSION = 0


class HeaderError(Exception):
    pass


def read_logo(path):
    """The 156 logo bytes from a logo file or from a cartridge image."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) == LOGO_SIZE:
        logo = data
    elif len(data) >= TITLE_OFFSET:
        logo = data[LOGO_OFFSET:LOGO_OFFSET + LOGO_SIZE]
    else:
        raise HeaderError("%s: %d bytes: neither a %d-byte logo file nor a cartridge image"
                          % (path, len(data), LOGO_SIZE))
    crc = zlib.crc32(logo)
    if crc != LOGO_CRC32:
        raise HeaderError("%s: the logo bytes have CRC-32 0x%08x, expected 0x%08x: not the "
                          "console's logo" % (path, crc, LOGO_CRC32))
    return logo


def complement(header):
    return (-sum(header[TITLE_OFFSET:COMPLEMENT_OFFSET]) - COMPLEMENT_BIAS) & 0xFF


def finish(image, logo):
    if len(image) < HEADER_SIZE:
        raise HeaderError("image of %d bytes has no room for the header" % len(image))
    image = bytearray(image)
    image[LOGO_OFFSET:LOGO_OFFSET + LOGO_SIZE] = logo if logo else bytes(LOGO_SIZE)
    image[TITLE_OFFSET:TITLE_OFFSET + TITLE_SIZE] = TITLE.ljust(TITLE_SIZE, b"\0")
    image[GAME_CODE_OFFSET:GAME_CODE_OFFSET + GAME_CODE_SIZE] = GAME_CODE
    image[MAKER_CODE_OFFSET:MAKER_CODE_OFFSET + MAKER_CODE_SIZE] = MAKER_CODE
    image[FIXED_OFFSET] = FIXED_VALUE
    # Main unit code, device type and the reserved bytes.
    image[FIXED_OFFSET + 1:VERSION_OFFSET] = bytes(VERSION_OFFSET - FIXED_OFFSET - 1)
    image[VERSION_OFFSET] = VERSION
    image[COMPLEMENT_OFFSET] = complement(image)
    image[COMPLEMENT_OFFSET + 1:COMPLEMENT_OFFSET + 3] = b"\0\0"
    image += bytes(-len(image) % TRANSFER_BLOCK)
    if len(image) > MULTIBOOT_MAX:
        raise HeaderError("image of %d bytes is over the multiboot limit of %d"
                          % (len(image), MULTIBOOT_MAX))
    return bytes(image)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("image", nargs="?", help="the raw image (objcopy -O binary)")
    parser.add_argument("output", nargs="?", help="the finished multiboot image")
    parser.add_argument("--logo", help="a 156-byte logo file, or a cartridge image holding it")
    parser.add_argument("--check-logo", metavar="FILE", help="validate FILE as a logo and stop")
    args = parser.parse_args(argv)
    try:
        if args.check_logo:
            read_logo(args.check_logo)
            return 0
        if not args.image or not args.output:
            parser.error("IMAGE and OUTPUT are needed")
        logo = read_logo(args.logo) if args.logo else None
        with open(args.image, "rb") as f:
            image = finish(f.read(), logo)
    except (OSError, HeaderError) as e:
        print("make_header: error: %s" % e, file=sys.stderr)
        return 1
    # Without a logo the area stays zero: configure says so, once, at the
    # first configure of the tree (not at every image this makes).
    with open(args.output, "wb") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
