"""The release tool as its users run it: make on a folder, check against a JSON parser,
--files with a corrupt file, --fetch against the loopback file server."""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
TOOL = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build/host/tessaro-release")
PRODUCT_FILES = ["ndp48-web.exe", "MicrosoftEdgeWebview2Setup.exe", "VERezazi2025.Word.vsto",
                 "VERezazi2025.Excel.vsto", "VERezazi2025.PPT.vsto", "ZEVoduru.exe",
                 "ZEVoduruStart.pptx", "logo.ico", "Uninstall.exe"]


def tool(*args):
    done = subprocess.run([TOOL, *args], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def entries(report):
    rows = []
    for line in report.splitlines():
        if line.startswith("  entry\t"):
            _, path, digest, url = line.split("\t")
            rows.append((path, digest, url))
    return rows


def release_folder(root, extra=None):
    files = {name: ("content of " + name).encode() for name in PRODUCT_FILES}
    files["docs/说明书.txt"] = "说明".encode()
    files["x64/lib/a.dll"] = bytes(range(256))
    files.update(extra or {})
    for path, data in files.items():
        target = os.path.join(root, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
    return files


class ReleaseToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def make(self, folder, *options):
        code, out, err = tool("make", folder, "--version", "2.4.1", *options)
        self.assertEqual(code, 0, err)
        path = os.path.join(self.dir, "install.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(out)
        return path

    def test_round_trip_is_clean_and_complete(self):
        folder = os.path.join(self.dir, "release")
        files = release_folder(folder)
        manifest = self.make(folder, "--name", "办公助手", "--cmd", "ZEVoduru.exe")
        code, out, _ = tool("check", manifest, "--files", folder, "--host", "http://h/")
        self.assertEqual(code, 0, out)
        got = {path: (digest, url) for path, digest, url in entries(out)}
        self.assertEqual(set(got), {p.replace("/", "\\") for p in files})
        for path, data in files.items():
            digest, url = got[path.replace("/", "\\")]
            self.assertEqual(digest, hashlib.sha256(data).hexdigest())
            self.assertEqual(url, "http://h/2.4.1/" + path)
        self.assertIn("product:     办公助手", out)

    def test_agrees_with_a_json_parser(self):
        for name, version, template in [("Tessaro", "1.0.0.6", "[host][vision]/"),
                                        ("办公助手", "2", "[host]files/"),
                                        ("A B", "3.1", "http://cdn.example/[vision]/")]:
            with self.subTest(name=name):
                folder = os.path.join(self.dir, "r-" + version)
                release_folder(folder)
                manifest = self.make(folder, "--name", name, "--url-template", template)
                with open(manifest, encoding="utf-8") as f:
                    parsed = json.load(f)
                code, out, _ = tool("check", manifest, "--host", "http://h/")
                self.assertEqual(code, 0, out)
                expected = [(e["path"], e["hash"],
                             e["url"].replace("[host]", "http://h/").replace("[vision]",
                                                                             parsed["Vison"]))
                            for e in parsed["Files"]]
                self.assertEqual(entries(out), expected)
                self.assertIn("product:     " + parsed["AppName"], out)
                self.assertIn("version:     " + parsed["Vison"], out)

    def test_files_option_finds_a_corrupt_file(self):
        folder = os.path.join(self.dir, "release")
        release_folder(folder)
        manifest = self.make(folder)
        with open(os.path.join(folder, "x64", "lib", "a.dll"), "wb") as f:
            f.write(b"corrupt")
        os.remove(os.path.join(folder, "logo.ico"))
        code, out, _ = tool("check", manifest, "--files", folder)
        self.assertEqual(code, 2)
        self.assertIn("error: x64\\lib\\a.dll: the local file's hash differs", out)
        self.assertIn("error: logo.ico: missing", out)

    def test_fetch_finds_a_missing_and_a_different_file(self):
        import installer_driver
        served = os.path.join(self.dir, "served")
        release_folder(os.path.join(served, "2.4.1"))
        manifest = self.make(os.path.join(served, "2.4.1"))
        os.remove(os.path.join(served, "2.4.1", "ZEVoduru.exe"))
        with open(os.path.join(served, "2.4.1", "logo.ico"), "wb") as f:
            f.write(b"another icon")
        server = installer_driver.FileServer(served, port=0)
        self.addCleanup(server.stop)
        port = open(server.port_file).read()
        code, out, err = tool("check", manifest, "--fetch", "--host", "http://127.0.0.1:%s/" % port)
        self.assertEqual(code, 2, out)
        self.assertIn("error: ZEVoduru.exe: http://127.0.0.1:%s/2.4.1/ZEVoduru.exe: status 404" % port,
                      out)
        self.assertIn("error: logo.ico: the served file's hash differs", out)
        self.assertEqual(out.count("error:"), 2)
        self.assertIn("fetch 11/11", err)

    def test_make_refuses_a_path_the_installer_would_misread(self):
        folder = os.path.join(self.dir, "release")
        release_folder(folder, {"odd{1}.txt": b"x"})
        code, out, err = tool("make", folder, "--version", "1")
        self.assertEqual(code, 2)
        self.assertEqual(out, "")
        self.assertIn("odd{1}.txt", err)

    def test_quirky_manifest_gives_warnings_only(self):
        path = os.path.join(self.dir, "quirky.json")
        with open(path, "w") as f:
            f.write('{"AppName":"\\u529e","Vison":"1","Files":[{"url":"u","path":"a"},{"path":"b"}]}')
        code, out, _ = tool("check", path)
        self.assertEqual(code, 1, out)
        self.assertIn("is dropped", out)
        self.assertIn("no \"url\"", out)
        self.assertIn("no hash", out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
