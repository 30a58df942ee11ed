"""The build presets: a manifest key given once to a build folder never sticks in its cache, so
a later plain configure of that folder builds an installer without a key, as asked."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd()
KEY = os.path.join(ROOT, "tests", "data", "keys", "release-test-public.pem")


def cached_key(build):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        return re.search(r"^TESSARO_MANIFEST_PUBLIC_KEY:\w+=(.*)$", f.read(), re.M).group(1)


class PresetsTest(unittest.TestCase):
    def test_a_cached_manifest_key_is_reset_by_the_next_configure(self):
        with tempfile.TemporaryDirectory() as build:
            configure = ["cmake", "--preset", "win32-release", "-B", build]
            subprocess.run(configure + ["-DTESSARO_MANIFEST_PUBLIC_KEY=" + KEY], cwd=ROOT,
                           check=True, capture_output=True)
            self.assertEqual(cached_key(build), KEY)
            subprocess.run(configure, cwd=ROOT, check=True, capture_output=True)
            self.assertEqual(cached_key(build), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
