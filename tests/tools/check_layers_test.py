"""tools/check_layers.py: the real tree passes, and each kind of wrong include in a small tree
fails with the file, line and header named. Usage: check_layers_test.py SOURCE_ROOT"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd()
CHECK = os.path.join(ROOT, "tools", "check_layers.py")
LAYERS = ["core", "win", "net", "system", "engine", "ui", "uninstall"]


def run(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def test_the_tree_as_it_is(self):
        done = run(ROOT)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_includes(self):
        rows = [  # file, include line, whether the check fails
            ("engine/a.cpp", '#include "core/manifest.h"', False),
            ("ui/a.cpp", '#include "engine/engine_state.h"', False),
            ("uninstall/a.cpp", '#include "system/fonts.h"', False),
            ("engine/a.cpp", '#include "ui/window.h"', True),
            ("system/a.cpp", '#include "engine/engine_state.h"', True),
            ("net/a.h", '#include "system/fonts.h"', True),
            ("win/a.cpp", '#include "net/http.h"', True),
            ("uninstall/a.cpp", '#include "net/http.h"', True),
            ("uninstall/a.cpp", '#include "ui/window.h"', True),
            ("core/a.h", '#include "win/handles.h"', True),
            ("core/a.cpp", "#include <windows.h>", True),
        ]
        for path, line, fails in rows:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as root:
                for layer in LAYERS:
                    os.makedirs(os.path.join(root, layer))
                with open(os.path.join(root, path), "w") as f:
                    f.write("// a file\n" + line + "\n")
                done = run(root)
                self.assertEqual(done.returncode != 0, fails, done.stderr)
                if fails:
                    self.assertIn(path + ":2:", done.stderr)


if __name__ == "__main__":
    unittest.main()
