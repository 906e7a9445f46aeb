#!/usr/bin/env python3
"""Tests of make_nds.py and check_nds.py: the header the maker writes is one
the check passes, field by field as GBATEK gives them, and the check fails
each broken header of a table, with its own message."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import check_image  # noqa: E402
import check_nds  # noqa: E402
import make_nds  # noqa: E402

LOGO_FILE = os.environ.get("KESTRIN_TEST_LOGO", "")

ARM9 = bytes((i * 7) & 0xFF for i in range(0x1234))  # not a multiple of 4
ARM7 = bytes((i * 13) & 0xFF for i in range(0x321))


def word(image, at):
    return int.from_bytes(image[at:at + 4], "little")


def expected_parts():
    return ({"start": 0x02000000, "size": 0x1234 + (-0x1234 % 4)},
            {"start": 0x03800000, "size": 0x321 + (-0x321 % 4)})


def failures(image, logo_expected=False, parts=None):
    c = check_image.Checks()
    arm9, arm7 = parts if parts else expected_parts()
    check_nds.check_header(c, bytes(image), logo_expected, arm9, arm7)
    return c.failures


def with_crc(image):
    """The header CRC made right again, so that a test breaks one field only."""
    image = bytearray(image)
    image[0x15E:0x160] = check_nds.crc16(image[:0x15E]).to_bytes(2, "little")
    return image


class Made(unittest.TestCase):
    def test_fields(self):
        image = make_nds.build(ARM9, ARM7, None)
        self.assertEqual(failures(image), [])
        self.assertEqual(image[0:12], b"KESTRIN\0\0\0\0\0")
        self.assertEqual(len(image) % 0x200, 0)
        self.assertEqual(word(image, 0x20), 0x200)
        self.assertEqual(word(image, 0x24), 0x02000000)
        self.assertEqual(word(image, 0x2C), 0x1234)
        arm7_offset = word(image, 0x30)
        self.assertEqual(arm7_offset, 0x1600, "the next 0x200 boundary after the ARM9 part")
        self.assertEqual(word(image, 0x3C), 0x324, "padded to whole words")
        self.assertEqual(image[0x200:0x200 + len(ARM9)], ARM9)
        self.assertEqual(image[arm7_offset:arm7_offset + len(ARM7)], ARM7)
        self.assertEqual(word(image, 0x80), len(image))
        self.assertEqual(image[0xC0:0x160 - 2], bytes(156 + 2), "no logo, no logo CRC")

    def test_no_logo_is_said_by_configure_not_at_each_image(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, name) for name in ("arm9.bin", "arm7.bin", "kestrin.nds")]
            for path, part in zip(paths, (ARM9, ARM7)):
                with open(path, "wb") as f:
                    f.write(part)
            said = io.StringIO()
            with contextlib.redirect_stdout(said), contextlib.redirect_stderr(said):
                self.assertEqual(make_nds.main(paths), 0)
            self.assertEqual(said.getvalue(), "")
            with open(paths[2], "rb") as f:
                self.assertEqual(failures(f.read()), [])

    def test_crc16_is_modbus(self):
        # The standard check value of CRC-16/MODBUS.
        self.assertEqual(make_nds.crc16(b"123456789"), 0x4B37)
        self.assertEqual(check_nds.crc16(b"123456789"), 0x4B37)

    def test_capacity_grows_with_the_file(self):
        for arm9_size, capacity in ((0x100, 0), (128 * 1024, 1), (300 * 1024, 2)):
            with self.subTest(arm9_size=arm9_size):
                image = make_nds.build(bytes(arm9_size), ARM7, None)
                self.assertEqual(image[0x14], capacity)
                self.assertEqual(failures(image, parts=(None, None)), [])

    def test_refuses_parts_over_their_load_areas(self):
        cases = (("ARM9", bytes(0x3BFE04), ARM7), ("ARM7", ARM9, bytes(0x7E04)),
                 ("ARM9", b"", ARM7))
        for name, arm9, arm7 in cases:
            with self.subTest(name=name, arm9=len(arm9), arm7=len(arm7)):
                with self.assertRaises(make_nds.HeaderError):
                    make_nds.build(arm9, arm7, None)

    @unittest.skipUnless(os.path.isfile(LOGO_FILE), "no logo file to test with")
    def test_logo_and_its_crc(self):
        with open(LOGO_FILE, "rb") as f:
            logo = f.read()
        image = make_nds.build(ARM9, ARM7, logo)
        self.assertEqual(image[0xC0:0x15C], logo)
        self.assertEqual(image[0x15C:0x15E], b"\x56\xCF")
        self.assertEqual(failures(image, logo_expected=True), [])
        self.assertTrue(failures(image, logo_expected=False), "a logo where none was given")
        self.assertTrue(failures(make_nds.build(ARM9, ARM7, None), logo_expected=True))


def put(at, data):
    def change(image):
        image[at:at + len(data)] = data
    return change


def put_word(at, value):
    return put(at, value.to_bytes(4, "little"))


class BrokenHeaders(unittest.TestCase):
    # Each: what is broken, the change, a word of the message it must give.
    CASES = [
        ("title", put(0x000, b"KESTRAN"), "title"),
        ("game code", put(0x00C, b"\0\0\0\0"), "game code"),
        ("unit code", put(0x012, b"\x04"), "unit code"),
        ("capacity too large", put(0x014, b"\x05"), "capacity"),
        ("autostart", put(0x01F, b"\x04"), "autostart"),
        ("ARM9 offset", put_word(0x020, 0x4000), "ARM9 offset"),
        ("ARM9 entry", put_word(0x024, 0x02000004), "start-up code"),
        ("ARM9 entry outside", put_word(0x024, 0x01FFFFFC), "ARM9 entry"),
        ("ARM9 RAM address", put_word(0x028, 0x02000200), "ARM9 RAM address"),
        ("ARM9 size odd", put_word(0x02C, 0x1233), "whole number of words"),
        ("ARM9 size not the ELF's", put_word(0x02C, 0x1230), "loaded bytes"),
        ("ARM7 offset unaligned", put_word(0x030, 0x1610), "ARM7 offset"),
        ("ARM7 over ARM9", put_word(0x030, 0x1200), "overlaps"),
        ("ARM7 past the file", put_word(0x030, 0x1800), "past the end"),
        ("ARM7 entry", put_word(0x034, 0x02000000), "ARM7 entry"),
        ("ARM7 RAM address", put_word(0x038, 0x037F8000), "ARM7 RAM address"),
        ("ARM7 over its area", put_word(0x03C, 0x7E04), "load area"),
        ("file system", put_word(0x040, 0x2000), "file system"),
        ("icon", put_word(0x068, 0x2000), "icon"),
        ("total size", put_word(0x080, 0x400), "total used size"),
        ("header size", put_word(0x084, 0x200), "header size"),
        ("reserved", put(0x090, b"\x01"), "reserved"),
        ("debug area", put(0x1F0, b"\x01"), "reserved or debug"),
        ("logo where none was given", put(0x0C0, b"\x24"), "logo"),
        ("logo CRC where none was given", put(0x15C, b"\x56\xCF"), "logo"),
    ]

    def test_each_broken_header_fails_with_its_message(self):
        good = make_nds.build(ARM9, ARM7, None)
        for name, change, message in self.CASES:
            with self.subTest(name):
                image = bytearray(good)
                change(image)
                found = failures(with_crc(image))
                self.assertTrue(found, "the check passed it")
                self.assertTrue(any(message in f for f in found), found)

    def test_capacity_too_small_for_the_file(self):
        image = bytearray(make_nds.build(ARM9, ARM7, None)) + bytes(128 * 1024)
        image[0x080:0x084] = len(image).to_bytes(4, "little")
        found = failures(with_crc(image))
        self.assertTrue(any("capacity" in f for f in found), found)

    def test_header_crc(self):
        image = bytearray(make_nds.build(ARM9, ARM7, None))
        image[0x15E] ^= 1
        self.assertTrue(any("header CRC" in f for f in failures(image)))
        # A changed field with the old CRC fails on the CRC alone.
        image = bytearray(make_nds.build(ARM9, ARM7, None))
        image[0x00B] = 0x41
        found = failures(image)
        self.assertTrue(any("header CRC" in f for f in found), found)

    def test_file_not_whole_blocks(self):
        image = make_nds.build(ARM9, ARM7, None) + bytes(4)
        self.assertTrue(any("0x200 blocks" in f for f in failures(image)))


class FramePaths(unittest.TestCase):
    # The ARM9's symbols as nm gives them: the frame's paths in the TCM,
    # some of them static or in a namespace; a veneer to one in main RAM.
    TABLE = {
        "_ZL11draw_editorPKhi": 0x100,
        "_ZL16load_edit_recordPhS_Rb": 0x304,
        "_ZN12_GLOBAL__N_113console_printEPKcR13FormatContext": 0xB04,
        "_Z13console_clearv": 0x9DC,
        "_ZN12_GLOBAL__N_111put_specialEj": 0x868,
        "_Z12format_fieldPKcPS0_R13FormatContext": 0x1128,
        "_ZN12_GLOBAL__N_117format_conversionEPKcPS1_R13FormatContext": 0xDD8,
        "_Z13ds_clock_feedv": 0x128C,
        "_Z22ds_bottom_screen_clockPKh": 0x11E4,
        "___Z13ds_clock_feedv_from_thumb": 0x02001EE0,
    }

    def failures(self, table):
        c = check_image.Checks()
        check_nds.check_frame_paths(c, table)
        return c.failures

    def test_all_in_the_tcm_passes(self):
        self.assertEqual(self.failures(self.TABLE), [])

    def test_one_in_main_ram_or_missing_fails_naming_it(self):
        for name in self.TABLE:
            if name.startswith("___"):
                continue
            path = next(p for p in check_nds.FRAME_PATHS if p in name)
            with self.subTest(path):
                moved = dict(self.TABLE, **{name: 0x02001000})
                self.assertEqual(self.failures(moved), ["the frame's %s is not in the instruction TCM (at 0x02001000)" % path])
                gone = {k: v for k, v in self.TABLE.items() if k != name}
                self.assertEqual(self.failures(gone), ["the frame's %s is not in the instruction TCM (no function of its own)" % path])


if __name__ == "__main__":
    unittest.main()
