"""The tests' time limits, set in cmake/KestrinTests.cmake.

Every test of the build has a limit: the default, or the long random runs'
own (tests/robustness), theirs alone. And a test that never ends (here a frame wait whose vertical blank never
comes, as in an image that never ends a frame) fails at its limit, so that
ctest ends, failing, instead of hanging: shown on a small project of its own
that takes its tests from the same cmake/KestrinTests.cmake, with the
default lowered to a few seconds.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

ARGS = None
# The limit the small project is given, and the most its ctest may take
# (its two hanging tests run one after the other).
FIXTURE_LIMIT_S = 3
FIXTURE_MOST_S = 30
RANDOM_RUN_LIMIT_S = 300

FIXTURE_LISTS = """cmake_minimum_required(VERSION 3.20)
project(time_limit_fixture CXX)
enable_testing()
set(KESTRIN_TEST_TIMEOUT {limit})
include("{tests_cmake}")
kestrin_test(frame_never_ends SOURCES frame_never_ends.cpp)
kestrin_command_test(command_never_ends COMMAND sleep 600)
"""

# A frame's work that waits for a vertical blank that never comes.
FIXTURE_TEST = """#include <gtest/gtest.h>
#include <chrono>
#include <thread>
static volatile bool vertical_blank = false;
TEST(Frame, WaitsForAVerticalBlankThatNeverComes)
{
    while (!vertical_blank)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
"""


def timeouts_of(build):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True)
    limits = {}
    for test in json.loads(shown.stdout)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        limits[test["name"]] = props.get("TIMEOUT")
    return limits


class TimeLimits(unittest.TestCase):
    def test_every_test_of_the_build_has_a_limit(self):
        limits = timeouts_of(ARGS.build)
        self.assertGreater(len(limits), 0)
        for name, limit in limits.items():
            with self.subTest(name):
                self.assertIsNotNone(limit, name + " has no time limit")
                # The long random runs keep their own.
                random_run = name.startswith("robustness.") and ".RandomRun." in name
                own = RANDOM_RUN_LIMIT_S if random_run else ARGS.default
                self.assertEqual(float(limit), float(own))

    def test_a_test_that_never_ends_fails_at_its_limit(self):
        work = ARGS.work
        shutil.rmtree(work, ignore_errors=True)
        source = os.path.join(work, "source")
        os.makedirs(source)
        tests_cmake = os.path.join(ARGS.source, "cmake", "KestrinTests.cmake").replace("\\", "/")
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(FIXTURE_LISTS.format(limit=FIXTURE_LIMIT_S, tests_cmake=tests_cmake))
        with open(os.path.join(source, "frame_never_ends.cpp"), "w") as f:
            f.write(FIXTURE_TEST)
        build = os.path.join(work, "build")
        subprocess.run(["cmake", "-S", source, "-B", build, "-G", ARGS.generator],
                       capture_output=True, check=True)
        subprocess.run(["cmake", "--build", build], capture_output=True, check=True)
        start = time.monotonic()
        run = subprocess.run(["ctest", "--test-dir", build], capture_output=True, text=True,
                             timeout=FIXTURE_MOST_S * 4)
        took = time.monotonic() - start
        self.assertNotEqual(run.returncode, 0, run.stdout)
        self.assertIn("Frame.WaitsForAVerticalBlankThatNeverComes", run.stdout)
        self.assertEqual(run.stdout.count("***Timeout"), 2, run.stdout)
        self.assertLess(took, FIXTURE_MOST_S, run.stdout)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--build", "--source", "--generator", "--work", "--default"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
