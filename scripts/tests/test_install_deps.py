#!/usr/bin/env python3
"""What scripts/install-deps.sh says when apt-get fails: a package lock held
by another installation in one plain line, any other failure in apt-get's own
words; a failing status either way. apt-get, dpkg-query and id are stand-ins
on PATH, so nothing is installed and no real lock is touched."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "install-deps.sh")
PLAIN = ("error: another installation is running (it holds the package lock); "
         "wait for it to finish and run the command again\n")

# apt-get's words for a held lock (apt 2.x), on update and on install.
LOCK_HELD = [
    "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)\n"
    "E: Unable to lock directory /var/lib/apt/lists/\n",
    "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)\n"
    "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?\n",
]

# apt-get's words (apt 2.x) for lock files it cannot open, on update and on install.
LOCK_NOT_OPENED = [
    "E: Could not open lock file /var/lib/apt/lists/lock - open (13: Permission denied)\n"
    "E: Unable to lock directory /var/lib/apt/lists/\n",
    "E: Could not open lock file /var/lib/dpkg/lock-frontend - open (30: Read-only file system)\n"
    "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), are you root?\n",
]


def stand_in(directory, name, body):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)


class InstallDepsMessages(unittest.TestCase):
    def run_script(self, failing_step, apt_error):
        """install-deps.sh with every package missing; apt-get's step
        `failing_step` ("update" or "install") fails with apt_error."""
        with tempfile.TemporaryDirectory() as bin_dir:
            stand_in(bin_dir, "dpkg-query", "exit 1\n")
            stand_in(bin_dir, "id", "echo 0\n")
            stand_in(bin_dir, "apt-get",
                     'if [ "$1" = "%s" ]; then printf "%%s" "$APT_ERROR" >&2; exit 100; fi\n'
                     'echo "apt-get $1 went through"\n' % failing_step)
            env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], APT_ERROR=apt_error)
            return subprocess.run(["sh", SCRIPT], env=env, capture_output=True, text=True)

    def test_a_held_lock_is_said_plainly(self):
        for step, error in zip(["update", "install"], LOCK_HELD):
            with self.subTest(step=step):
                done = self.run_script(step, error)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(done.stderr, PLAIN)

    def test_any_other_failure_is_shown_as_apt_get_words_it(self):
        error = "E: Unable to locate package libmgba-dev\n"
        done = self.run_script("install", error)
        self.assertNotEqual(done.returncode, 0)
        self.assertEqual(done.stderr, error)
        self.assertIn("apt-get update went through", done.stdout)

    def test_a_lock_file_that_cannot_be_opened_is_not_called_held(self):
        # apt-get's words when the lock files cannot be opened at all: no other
        # installation is running, so waiting would not help.
        for step, error in zip(["update", "install"], LOCK_NOT_OPENED):
            with self.subTest(step=step):
                done = self.run_script(step, error)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(done.stderr, error)

    def test_a_run_that_goes_through_succeeds(self):
        done = self.run_script("neither", "")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assertIn("apt-get install went through", done.stdout)


if __name__ == "__main__":
    sys.exit(unittest.main())
