#!/usr/bin/env python3
"""Tests of bus_facts.py: it reads a header's enum constants as C does, and
refuses what it cannot read rather than guess."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import bus_facts  # noqa: E402


class Constants(unittest.TestCase):
    def test_values_expressions_and_earlier_names(self):
        text = """
        /* A = 99, in a comment */
        enum {
            A = 0x10, // also not B = 5
            B = A * 2 + 1,
            C = 1 << 3,
            D = B - A | C,
        };
        enum { E = 4 * 1024 };
        #define NOT_AN_ENUM 7
        """
        self.assertEqual(bus_facts.constants(text),
                         {"A": 16, "B": 33, "C": 8, "D": 17 | 8, "E": 4096})

    def test_refuses_what_it_cannot_evaluate(self):
        for text in ("enum { A = B + 1 };", "enum { A = 3 / 2 };", "enum { A = 1u };"):
            with self.subTest(text), self.assertRaises((ValueError, SyntaxError)):
                bus_facts.constants(text)

    def test_value_of_a_name_the_header_lacks(self):
        with tempfile.NamedTemporaryFile("w", suffix=".h") as f:
            f.write("enum { A = 1 };\n")
            f.flush()
            self.assertEqual(bus_facts.value("A", f.name), 1)
            with self.assertRaises(KeyError):
                bus_facts.value("B", f.name)

    def test_the_projects_header_reads_whole(self):
        # Every constant there is one this reader evaluates.
        with open(bus_facts.HEADER) as f:
            table = bus_facts.constants(f.read())
        self.assertIn("MULTIBOOT_MAX_BYTES", table)


if __name__ == "__main__":
    unittest.main()
