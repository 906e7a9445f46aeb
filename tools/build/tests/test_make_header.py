#!/usr/bin/env python3
"""Tests of make_header.py: where the logo may come from, what it refuses,
and that the header it completes is one the BIOS accepts."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import make_header  # noqa: E402

# The console's logo, when the build has one (argument or environment).
LOGO_FILE = os.environ.get("KESTRIN_TEST_LOGO", "")


def raw_image(size=0x200):
    """A raw image as objcopy leaves it: entry branches in place, the rest of
    the header zero, then some code bytes."""
    image = bytearray(size)
    for offset in (0x00, 0xC0, 0xE0):
        image[offset:offset + 4] = bytes([0x01, 0x02, 0x03, 0xEA])
    image[0xE4:] = bytes(i & 0xFF for i in range(size - 0xE4))
    return bytes(image)


class TempFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


class LogoSources(TempFiles):
    def test_refused_files(self):
        cases = [
            ("wrong bytes", bytes(range(156)), "CRC-32"),
            ("too short for a cartridge", bytes(100), "neither"),
            ("cartridge with a zero logo", bytes(0x200), "CRC-32"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                with self.assertRaises(make_header.HeaderError) as caught:
                    make_header.read_logo(self.write("logo.bin", data))
                self.assertIn(message, str(caught.exception))

    @unittest.skipUnless(os.path.isfile(LOGO_FILE), "no logo file to test with")
    def test_logo_file_and_cartridge_image_give_the_same_bytes(self):
        with open(LOGO_FILE, "rb") as f:
            logo = f.read()
        cartridge = bytearray(raw_image(0x400))
        cartridge[0x04:0xA0] = logo
        from_file = make_header.read_logo(self.write("logo.bin", logo))
        from_cartridge = make_header.read_logo(self.write("game.gba", bytes(cartridge)))
        self.assertEqual(from_file, logo)
        self.assertEqual(from_cartridge, logo)
        finished = make_header.finish(raw_image(), from_cartridge)
        self.assertEqual(finished[0x04:0xA0], logo)


class Header(TempFiles):
    def test_no_logo_is_said_by_configure_not_at_each_image(self):
        raw = self.write("raw.bin", raw_image())
        out = os.path.join(self.dir.name, "image.gba")
        said = io.StringIO()
        with contextlib.redirect_stdout(said), contextlib.redirect_stderr(said):
            self.assertEqual(make_header.main([raw, out]), 0)
        self.assertEqual(said.getvalue(), "")
        with open(out, "rb") as f:
            self.assertEqual(f.read()[0x04:0xA0], bytes(156))

    def test_fields_and_complement(self):
        raw = raw_image(0x1F5)
        image = make_header.finish(raw, None)
        self.assertEqual(image[0x04:0xA0], bytes(156))
        self.assertEqual(image[0xA0:0xAC], b"KESTRIN\0\0\0\0\0")
        self.assertEqual(image[0xB2], 0x96)
        # The BIOS's rule, written the other way round.
        self.assertEqual((sum(image[0xA0:0xBE]) + 0x19) % 256, 0)
        for offset in (0x00, 0xC0, 0xE0):
            self.assertEqual(image[offset:offset + 4], raw[offset:offset + 4], "entry 0x%02X" % offset)
        self.assertEqual(image[0xE4:len(raw)], raw[0xE4:])
        self.assertEqual(len(image), 0x200, "padded to whole transfer blocks")

    def test_refuses_images_outside_the_multiboot_range(self):
        for name, raw in (("no room for the header", bytes(0x80)),
                          ("over the limit", raw_image(make_header.MULTIBOOT_MAX + 16))):
            with self.subTest(name), self.assertRaises(make_header.HeaderError):
                make_header.finish(raw, None)


if __name__ == "__main__":
    unittest.main()
