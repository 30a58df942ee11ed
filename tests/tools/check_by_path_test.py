"""tools/check_by_path.py: the real tree passes with its allow-list, and a by-path file call in a
small tree fails unless an entry with a reason allows that many. Usage: check_by_path_test.py
SOURCE_ROOT"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd()
CHECK = os.path.join(ROOT, "tools", "check_by_path.py")


def run(root, allowed=""):
    listing = os.path.join(root, "allowed.txt")
    with open(listing, "w") as f:
        f.write(allowed)
    return subprocess.run([sys.executable, CHECK, root, listing], capture_output=True, text=True)


class CheckByPathTest(unittest.TestCase):
    def test_the_tree_as_it_is(self):
        done = subprocess.run([sys.executable, CHECK, ROOT], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_calls(self):
        once = "engine/a.cpp CreateFileW 1 a folder only administrators can change\n"
        rows = [  # file, code, allow-list, whether the check fails
            ("engine/a.cpp", 'CreateFileW(path.c_str(), 0, 0, nullptr, 0, 0, nullptr);', "", True),
            ("engine/a.cpp", 'CreateFileW(path.c_str(), 0, 0, nullptr, 0, 0, nullptr);', once, False),
            ("engine/a.cpp", 'CreateFileW(a); CreateFileW(b);', once, True),
            ("system/a.cpp", 'DeleteFileW(path.c_str());', once, True),
            ("uninstall/a.cpp", 'MoveFileExW(a, b, 0);', "", True),
            ("ui/a.cpp", 'Gdiplus::Image::FromFile(L"x.png");', "", True),
            ("ui/a.cpp", 'LoadImageW(nullptr, L"x.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE);', "", True),
            ("system/a.cpp", 'IPersistFile* f; f->Save(L"x.lnk", TRUE);', "", True),
            ("win/a.cpp", 'ShellExecuteW(nullptr, L"open", file, nullptr, nullptr, 0);', "", True),
            ("net/a.cpp", 'FILE* f = _wfopen(path, L"rb");', "", True),
            ("engine/a.cpp", '// CreateFileW(path) in a comment is no call', "", False),
            ("engine/a.cpp", 'Trace(L"CreateFileW(path)");', "", False),
            ("engine/a.cpp", 'OpenRelative(folder, name, GENERIC_READ, 0, FILE_OPEN, 0);', "", False),
            ("tools/a.cpp", 'DeleteFileW(path.c_str());', "", False),  # not the elevated code
            ("engine/a.cpp", 'CreateFileW(p);', "engine/a.cpp CreateFileW 1\n", True),  # no reason
        ]
        for path, code, allowed, fails in rows:
            with self.subTest(path=path, code=code, allowed=allowed), \
                    tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, os.path.dirname(path)))
                with open(os.path.join(root, path), "w") as f:
                    f.write("void F() {\n  " + code + "\n}\n")
                done = run(root, allowed)
                self.assertEqual(done.returncode != 0, fails, done.stderr)
                if fails:  # the file, or the allow-list's line, is named
                    self.assertRegex(done.stderr, "%s|allowed.txt:1" % path)


if __name__ == "__main__":
    unittest.main()
