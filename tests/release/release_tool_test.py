"""The release tool as its users run it: make on a folder, check against a JSON parser,
--files with a corrupt file, --fetch against the loopback file server, and the signing key:
keygen, sign, verify, --expires and check --key."""
import base64
import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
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
        if "--expires" not in options:
            options += ("--expires", "30")
        if "--vsto" not in options:
            options += ("--vsto", "[host][vision]/vstor_redist.exe")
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

    def test_make_writes_each_size_and_pins_the_vsto_runtime(self):
        folder = os.path.join(self.dir, "sized")
        files = release_folder(folder)
        runtime = os.path.join(self.dir, "vstor_redist.exe")
        with open(runtime, "wb") as f:
            f.write(b"MZ runtime")
        manifest = self.make(folder, "--vsto", "https://dl.example/vstor_redist.exe",
                             "--vsto-file", runtime)
        with open(manifest, encoding="utf-8") as f:
            parsed = json.load(f)
        self.assertEqual({e["path"].replace("\\", "/"): e["size"] for e in parsed["Files"]},
                         {path: len(data) for path, data in files.items()})
        self.assertEqual(parsed["VSTOHash"], hashlib.sha256(b"MZ runtime").hexdigest())
        code, _, err = tool("make", folder, "--version", "1", "--vsto-file",
                            os.path.join(self.dir, "missing.exe"))
        self.assertEqual((code, err.strip()), (2, "tessaro-release: cannot read " +
                                               os.path.join(self.dir, "missing.exe")))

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
        shutil.copy(manifest, served)  # served as it was checked
        os.remove(os.path.join(served, "2.4.1", "ZEVoduru.exe"))
        with open(os.path.join(served, "2.4.1", "logo.ico"), "wb") as f:
            f.write(b"another icon")
        server = installer_driver.FileServer(served, port=0)
        self.addCleanup(server.stop)
        port = open(server.port_file).read()
        # The host as people type it, without its trailing "/".
        code, out, err = tool("check", manifest, "--fetch", "--host", "http://127.0.0.1:%s" % port)
        self.assertEqual(code, 2, out)
        self.assertIn("error: ZEVoduru.exe: http://127.0.0.1:%s/2.4.1/ZEVoduru.exe: status 404" % port,
                      out)
        self.assertIn("error: logo.ico: the served file's hash differs", out)
        # The VSTO runtime is fetched too: not uploaded, installs where it is missing warn.
        self.assertIn("error: VSTO: http://127.0.0.1:%s/2.4.1/vstor_redist.exe: status 404" % port,
                      out)
        self.assertEqual(out.count("error:"), 3)
        self.assertIn("fetch 11/11", err)
        # Without a server named, nothing is fetched from a default the tool was built with.
        code, out, err = tool("check", manifest, "--fetch")
        self.assertEqual((code, out), (2, ""))
        self.assertIn("check --fetch needs --host URL or --installer EXE", err)

    def test_a_server_that_never_answers_ends_the_fetch(self):
        import installer_driver
        served = os.path.join(self.dir, "served")
        release_folder(os.path.join(served, "2.4.1"))
        manifest = self.make(os.path.join(served, "2.4.1"))
        server = installer_driver.FileServer(served, port=0,
                                             rules={"/2.4.1/logo.ico": {"stall": 0}})
        self.addCleanup(server.stop)
        port = open(server.port_file).read()
        start = time.monotonic()
        code, out, _ = tool("check", manifest, "--fetch", "--host", "http://127.0.0.1:%s/" % port)
        self.assertLess(time.monotonic() - start, 60, "bounded by the receive time-out")
        self.assertEqual(code, 2, out)
        self.assertIn("error: logo.ico: http://127.0.0.1:%s/2.4.1/logo.ico: no answer within 30 s"
                      % port, out)

    def test_junk_a_file_manager_leaves_is_named_and_not_listed(self):
        folder = os.path.join(self.dir, "release")
        release_folder(folder, {".git/config": b"[core]", ".DS_Store": b"x", "docs/Thumbs.db": b"x",
                                "x64/lib/a.dll~": b"x", "desktop.ini": b"x"})
        code, out, err = tool("make", folder, "--version", "2.4.1", "--expires", "30")
        self.assertEqual(code, 0, err)
        for junk in (".git/", ".DS_Store", "docs/Thumbs.db", "x64/lib/a.dll~", "desktop.ini"):
            self.assertIn("warning: left out " + junk, err)
            self.assertNotIn(os.path.basename(junk.rstrip("/")), out)
        self.assertNotIn(".git", out)
        code, out, err = tool("make", folder, "--version=2.4.1", "--expires=30", "--keep-junk")
        self.assertEqual(code, 0, err)
        self.assertIn(".DS_Store", out)

    def test_make_refuses_a_path_the_installer_would_misread(self):
        folder = os.path.join(self.dir, "release")
        release_folder(folder, {"odd{1}.txt": b"x"})
        code, out, err = tool("make", folder, "--version", "1")
        self.assertEqual(code, 2)
        self.assertEqual(out, "")
        self.assertIn("odd{1}.txt", err)

    def test_quirks_are_warnings_and_missing_product_files_errors(self):
        path = os.path.join(self.dir, "quirky.json")
        with open(path, "w") as f:
            f.write('{"AppName":"\\u529e","Vison":"1","Files":[{"url":"u","path":"a"},{"path":"b"}]}')
        code, out, _ = tool("check", path)
        self.assertEqual(code, 2, out)
        self.assertIn("warning: the \\u escape", out)
        self.assertIn("no \"url\"", out)
        self.assertIn("no hash", out)
        errors = [line for line in out.splitlines() if line.startswith("error:")]
        self.assertEqual(len(errors), 8, out)  # seven fixed names, no VSTO runtime
        self.assertIn("error: Uninstall.exe is not in the list", out)
        self.assertIn("error: no VSTO runtime", out)

    def test_check_reads_it_as_strict_json_too(self):
        folder = os.path.join(self.dir, "release")
        release_folder(folder)
        text = open(self.make(folder), encoding="utf-8").read()
        for name, changed, says in [
                ("trailing comma", text.replace("\n]\n}", ",\n]\n}"), "not valid JSON at line"),
                ("a second Vison first", text.replace("{\n", '{\n"Vison": "2.4.0",\n', 1),
                 '"Vison" twice in one object: "2.4.0" and "2.4.1"')]:
            with self.subTest(name):
                path = os.path.join(self.dir, "changed.json")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(changed)
                code, out, _ = tool("check", path, "--host", "http://h/")
                self.assertEqual(code, 2, out)
                self.assertIn(says, out)

    def test_a_command_line_it_does_not_understand_is_an_error(self):
        folder = os.path.join(self.dir, "release")
        release_folder(folder)
        rows = [
            (["make", folder, "--version", "1", "--expire", "90"], 2,
             "unknown option --expire for make (did you mean --expires?)"),
            (["check", "install.json", "--kee", "pub.pem"], 2,
             "unknown option --kee for check (did you mean --key?)"),
            (["check", "install.json", "--file", folder], 2, "(did you mean --files?)"),
            (["make", folder, "--version"], 2, "--version needs a value"),
            (["make", folder, "other", "--version", "1"], 2, "make takes 1 argument"),
            (["sign", "install.json"], 2, "sign needs --key"),
            (["publsh"], 2, "unknown command publsh (did you mean publish?)"),
            (["make", folder, "--keep-junk=yes", "--version", "1"], 2,
             "--keep-junk takes no value"),
            ([], 2, "a command is needed"),
        ]
        for args, expected, says in rows:
            with self.subTest(args=args):
                code, out, err = tool(*args)
                self.assertEqual((code, out), (expected, ""), err)
                self.assertIn(says, err)
        for args in (["--help"], ["help"]):
            code, out, _ = tool(*args)
            self.assertEqual(code, 0)
            self.assertIn("Examples:", out)
            self.assertIn("--expires DAYS", out)
        # One command's help explains its templates and the server's layout.
        for args in (["make", "--help"], ["help", "make"]):
            code, out, _ = tool(*args)
            self.assertEqual(code, 0)
            self.assertIn("[vision]", out)
            self.assertIn("install.json.sig at the top", out)
            self.assertNotIn("Examples:", out)

    def test_output_file_is_written_whole_or_not_at_all(self):
        folder = os.path.join(self.dir, "release")
        release_folder(folder)
        target = os.path.join(self.dir, "install.json")
        code, _, err = tool("make", folder, "--version", "1.0.0.8", "-o", target)
        self.assertEqual(code, 0, err)
        good = open(target, "rb").read()
        self.assertIn(b'"Vison": "1.0.0.8"', good)
        # A refused make (a version the installer cannot compare) leaves the earlier file.
        code, _, err = tool("make", folder, "--version", "v1.0.0.9", "-o", target)
        self.assertEqual(code, 2)
        self.assertIn("not numbers separated by dots", err)
        self.assertEqual(open(target, "rb").read(), good)
        # A failed sign creates nothing.
        signature = os.path.join(self.dir, "install.json.sig")
        code, _, err = tool("sign", target, "--key", os.path.join(self.dir, "missing.pem"),
                            "-o", signature)
        self.assertEqual(code, 2)
        self.assertFalse(os.path.exists(signature))
        self.assertEqual(sorted(os.listdir(self.dir)), ["install.json", "release"])



def utc_date(days_from_today):
    today = datetime.datetime.now(datetime.timezone.utc).date()
    return (today + datetime.timedelta(days=days_from_today)).isoformat()


class SigningTest(unittest.TestCase):
    """One key pair for the class (RSA-3072 generation takes a moment)."""

    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.mkdtemp()
        cls.private = os.path.join(cls.keys, "private.pem")
        cls.public = os.path.join(cls.keys, "public.pem")
        code, _, err = tool("keygen", cls.private, cls.public)
        assert code == 0, err

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        folder = os.path.join(self.dir, "release")
        release_folder(folder)
        # A keyed build downloads the VSTO runtime only as the pinned bytes.
        self.runtime = self.write("vstor_redist.exe", b"the VSTO runtime's bytes")
        code, out, err = tool("make", folder, "--version", "2.4.1", "--expires", "30", "--vsto",
                              "[host][vision]/vstor_redist.exe", "--vsto-file", self.runtime)
        self.assertEqual(code, 0, err)
        self.manifest = os.path.join(self.dir, "install.json")
        with open(self.manifest, "w", encoding="utf-8") as f:
            f.write(out)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def sign(self, manifest, key=None, name=None):
        done = subprocess.run([TOOL, "sign", manifest, "--key", key or self.private],
                              capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return self.write(name or os.path.basename(manifest) + ".sig", done.stdout)

    def test_keygen_and_check_name_the_key_by_its_fingerprint(self):
        private = os.path.join(self.dir, "fp.pem")
        public = os.path.join(self.dir, "fp-public.pem")
        code, out, err = tool("keygen", private, public)
        self.assertEqual(code, 0, err)
        with open(public) as f:
            der = base64.b64decode("".join(line for line in f.read().splitlines()
                                           if not line.startswith("-----")))
        fingerprint = hashlib.sha256(der).hexdigest()
        self.assertEqual(out, "public key SHA-256 fingerprint: %s\n" % fingerprint)
        self.sign(self.manifest, private)
        code, out, _ = tool("check", self.manifest, "--host", "http://h/", "--key", public)
        self.assertEqual(code, 0, out)
        self.assertIn("key:         " + fingerprint, out)

    def test_publish_lays_out_a_checked_signed_tree_and_names_what_an_update_drops(self):
        import installer_driver
        release = os.path.join(self.dir, "release")
        first = os.path.join(self.dir, "upload-1")
        code, out, err = tool("publish", release, "--version", "2.4.1", "--key", self.private,
                              "--vsto", "[host][vision]/vstor_redist.exe", "--vsto-file",
                              self.runtime, "--out", first)
        self.assertEqual(code, 0, out + err)
        self.assertIn("upload 2.4.1/ first, then install.json and install.json.sig together", out)
        self.assertEqual(sorted(os.listdir(first)), ["2.4.1", "install.json", "install.json.sig"])
        for path in PRODUCT_FILES:
            self.assertTrue(os.path.exists(os.path.join(first, "2.4.1", path)), path)
        self.assertIn("signing key SHA-256 fingerprint: " + self.fingerprint(), out)
        # Served as it is (with the VSTO runtime its URL names), it is what the keyed installer
        # wants: check --fetch finds nothing.
        shutil.copy(self.runtime, os.path.join(first, "2.4.1", "vstor_redist.exe"))
        server = installer_driver.FileServer(first, port=0)
        self.addCleanup(server.stop)
        host = "http://127.0.0.1:%s/" % open(server.port_file).read()
        manifest = os.path.join(first, "install.json")
        code, out, _ = tool("check", manifest, "--key", self.public, "--fetch", "--host", host)
        self.assertEqual(code, 0, out)
        # The next release drops a file; publish says so, and never writes into a used folder.
        os.remove(os.path.join(release, "x64", "lib", "a.dll"))
        second = os.path.join(self.dir, "upload-2")
        code, out, err = tool("publish", release, "--version", "2.4.2", "--key", self.private,
                              "--vsto", "[host][vision]/vstor_redist.exe", "--vsto-file",
                              self.runtime, "--out", second, "--previous", manifest)
        self.assertEqual(code, 0, out + err)
        self.assertIn("dropped since 2.4.1: x64\\lib\\a.dll", out)
        other = os.path.join(self.dir, "other-public.pem")
        tool("keygen", os.path.join(self.dir, "other.pem"), other)
        keyed_for_other = self.write("other-installer.exe", self.fake_installer(
            b"https://dl.example/t/", open(other, "rb").read()))
        keyed_for_ours = self.write("our-installer.exe", self.fake_installer(
            b"https://dl.example/t/", open(self.public, "rb").read()))
        third = os.path.join(self.dir, "upload-3")
        vsto = ["--vsto", "[host][vision]/vstor_redist.exe", "--vsto-file", self.runtime]
        for args, says in [
                (["--out", second], "is not empty"),
                (["--out", third], "no VSTO runtime"),
                # Not newer than the release before: never offered as an update.
                (["--out", third, "--previous", os.path.join(second, "install.json")] + vsto,
                 "is not newer than the previous release 2.4.2"),
                # An upload tree inside the release folder, and the other way round.
                (["--out", os.path.join(release, "upload")] + vsto, "must not lie one in the other"),
                (["--out", self.dir] + vsto, "must not lie one in the other"),
                # Signed with a key the built installer does not carry.
                (["--out", third, "--installer", keyed_for_other] + vsto,
                 "does not carry this signing key")]:
            with self.subTest(says):
                version = "2.4.2" if "--previous" in args else "2.4.3"
                code, out, err = tool("publish", release, "--version", version, "--key",
                                      self.private, *args)
                self.assertEqual(code, 2, out + err)
                self.assertIn(says, out + err)
                self.assertFalse(os.path.exists(os.path.join(third, "install.json")))
                self.assertFalse(os.path.exists(os.path.join(release, "upload")))
        code, out, err = tool("publish", release, "--version", "2.4.3", "--key", self.private,
                              "--out", third, "--installer", keyed_for_ours, *vsto)
        self.assertEqual(code, 0, out + err)

    def test_files_a_release_drops_can_be_removed_on_update(self):
        release = os.path.join(self.dir, "release")
        vsto = ["--vsto", "[host][vision]/vstor_redist.exe", "--vsto-file", self.runtime]
        first = os.path.join(self.dir, "up-1")
        code, out, err = tool("publish", release, "--version", "2.4.1", "--key", self.private,
                              "--out", first, *vsto)
        self.assertEqual(code, 0, out + err)
        os.remove(os.path.join(release, "x64", "lib", "a.dll"))
        second = os.path.join(self.dir, "up-2")
        code, out, err = tool("publish", release, "--version", "2.4.2", "--key", self.private,
                              "--out", second, "--previous", os.path.join(first, "install.json"),
                              "--remove-dropped", *vsto)
        self.assertEqual(code, 0, out + err)
        self.assertIn("1 file(s) dropped: an update removes them", out)
        manifest = os.path.join(second, "install.json")
        self.assertIn('"Remove": ["x64\\\\lib\\\\a.dll"]', open(manifest, encoding="utf-8").read())
        code, out, _ = tool("check", manifest, "--host", "https://h/", "--key", self.public)
        self.assertEqual(code, 0, out)
        self.assertIn("  remove\tx64\\lib\\a.dll", out)
        # What "Remove" may not hold: a path outside, or a file the release still lists.
        text = open(manifest, encoding="utf-8").read()
        for name, removal, says in [("outside", "..\\\\x.dll", "not a file inside the install directory"),
                                    ("still listed", "logo.ico", "is also listed")]:
            with self.subTest(name):
                path = self.write("remove.json", text.replace(
                    '"Remove": ["x64\\\\lib\\\\a.dll"]', '"Remove": ["%s"]' % removal).encode())
                code, out, _ = tool("check", path, "--host", "https://h/")
                self.assertEqual(code, 2, out)
                self.assertIn(says, out)
        code, _, err = tool("publish", release, "--version", "2.4.3", "--key", self.private,
                            "--out", os.path.join(self.dir, "up-3"), "--remove-dropped", *vsto)
        self.assertEqual(code, 2)
        self.assertIn("--remove-dropped needs --previous", err)

    def fingerprint(self, public=None):
        with open(public or self.public) as f:
            der = base64.b64decode("".join(line for line in f.read().splitlines()
                                           if not line.startswith("-----")))
        return hashlib.sha256(der).hexdigest()

    @staticmethod
    def fake_installer(server, keys, installer=True):
        """The bytes tessaro-release reads from a built program: its build information, its
        window class when it is the installer, the PEM keys built into it."""
        # The code's own PEM header and footer texts are no key.
        return (b"MZ\0\0-----BEGIN PUBLIC KEY-----\0\0-----END PUBLIC KEY-----\0" + os.urandom(64) +
                b"TessaroBuildInfo:server=" + server + b";website=https://example.cn;\0" +
                (b"InstallerClass\0" if installer else b"") + os.urandom(64) + keys)

    def test_an_encrypted_key_signs_with_its_password_file_and_never_prompts(self):
        encrypted = os.path.join(self.dir, "encrypted.pem")
        subprocess.run(["openssl", "pkcs8", "-topk8", "-in", self.private, "-v2", "aes-256-cbc",
                        "-passout", "pass:geheim", "-out", encrypted], check=True)
        right = self.write("right.txt", b"geheim\n")
        wrong = self.write("wrong.txt", b"falsch\n")
        for name, extra, code, says in [
                ("no password", [], 2, "is encrypted: give its password with --password-file"),
                ("wrong password", ["--password-file", wrong], 2, "the password does not open"),
                ("right password", ["--password-file", right], 0, "")]:
            with self.subTest(name):
                signature = os.path.join(self.dir, "install.json.sig")
                done = subprocess.run([TOOL, "sign", self.manifest, "--key", encrypted, *extra,
                                       "-o", signature], capture_output=True, text=True,
                                      stdin=subprocess.DEVNULL, timeout=30)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertIn(says, done.stderr)
                self.assertEqual(os.path.exists(signature), code == 0)
        self.assertEqual(tool("verify", self.manifest, signature, "--key", self.public)[0], 0)

    def test_inspect_names_what_a_built_program_is_and_its_keys(self):
        with open(self.public, "rb") as f:
            pem = f.read()
        rows = [  # name, server, keys, installer, exit code, fingerprints, says
            ("keyed", b"https://dl.example/t/", pem, True, 0, [self.fingerprint()], "installer\n"),
            ("unkeyed", b"https://dl.example/t/", b"", True, 1, [],
             "warning: a test build (no manifest key)"),
            ("http server", b"http://127.0.0.1:47801/", pem, True, 1, [self.fingerprint()],
             "warning: a test build (its file server is http://)"),
            ("the uninstaller", b"https://dl.example/t/", b"", False, 1, [], "not an installer"),
        ]
        for name, server, keys, installer, expected, fingerprints, says in rows:
            with self.subTest(name):
                exe = self.write(name + ".exe", self.fake_installer(server, keys, installer))
                code, out, err = tool("inspect", exe)
                self.assertEqual(code, expected, out + err)
                self.assertIn(says, out)
                self.assertEqual(re.findall(r"fingerprint: ([0-9a-f]{64})", out), fingerprints)
                if installer:
                    self.assertIn("file server: " + server.decode() +
                                  "\nwebsite:     https://example.cn", out)
        code, _, err = tool("inspect", self.manifest)
        self.assertEqual(code, 2)
        self.assertIn("no Tessaro program", err)

    def test_what_a_keyed_installer_would_refuse_is_refused_before_users_see_it(self):
        text = open(self.manifest, encoding="utf-8").read()
        self.sign(self.manifest)
        # A VSTO runtime over http.
        http = self.write("http.json", text.replace('"VSTO": "[host][vision]/vstor_redist.exe"',
                                                    '"VSTO": "http://mirror.example/vstor_redist.exe"')
                          .encode())
        self.sign(http)
        code, out, _ = tool("check", http, "--host", "https://h/", "--key", self.public)
        self.assertEqual(code, 2, out)
        self.assertIn('"VSTO" is an http:// URL', out)
        # Versions: not newer than the release before, older than the installed one.
        previous = self.write("previous.json", text.replace('"Vison": "2.4.1"',
                                                            '"Vison": "2.4.1"').encode())
        code, out, _ = tool("check", self.manifest, "--host", "https://h/", "--previous", previous)
        self.assertEqual(code, 2, out)
        self.assertIn("is not newer than the previous release 2.4.1", out)
        code, out, _ = tool("check", self.manifest, "--host", "https://h/", "--key", self.public,
                            "--installed", "2.5")
        self.assertEqual(code, 2, out)
        self.assertIn("is older than the installed 2.5", out)
        older = self.write("older.json", text.replace('"Vison": "2.4.1"', '"Vison": "2.4"').encode())
        code, out, _ = tool("check", self.manifest, "--host", "https://h/", "--previous", older)
        self.assertEqual(code, 1, out)
        self.assertIn("has 3 parts, the previous 2.4 has 2", out)
        # sign refuses what no keyed installer would take.
        for name, changed, says in [
                ("no Expires", re.sub(r'"Expires": "[^"]+",\n', "", text), 'has no "Expires"'),
                ("a past Expires", re.sub(r'"Expires": "[^"]+"', '"Expires": "%s"' % utc_date(-3), text),
                 "has passed")]:
            with self.subTest(name):
                path = self.write(name.replace(" ", "-") + ".json", changed.encode())
                code, out, err = tool("sign", path, "--key", self.private)
                self.assertEqual((code, out), (2, ""), err)
                self.assertIn(says, err)
        # Expiry dates far out: refused past ten years, warned past half a year.
        folder = os.path.join(self.dir, "release")
        code, _, err = tool("make", folder, "--version", "2.4.1", "--expires", "4000")
        self.assertEqual(code, 2)
        self.assertIn("more than ten years", err)
        code, _, err = tool("make", folder, "--version", "2.4.1", "--expires", "365")
        self.assertEqual(code, 0, err)
        self.assertIn("warning: --expires 365", err)

    def test_keygen_with_a_password_file_encrypts_the_private_key(self):
        password = self.write("password.txt", b"geheim\n")
        private = os.path.join(self.dir, "encrypted.pem")
        public = os.path.join(self.dir, "encrypted-public.pem")
        code, _, err = tool("keygen", private, public, "--password-file", password)
        self.assertEqual(code, 0, err)
        self.assertIn("ENCRYPTED PRIVATE KEY", open(private).read())
        code, _, err = tool("sign", self.manifest, "--key", private)
        self.assertEqual(code, 2)
        self.assertIn("is encrypted", err)
        code, _, err = tool("sign", self.manifest, "--key", private, "--password-file", password,
                            "-o", self.manifest + ".sig")
        self.assertEqual(code, 0, err)
        self.assertEqual(tool("verify", self.manifest, self.manifest + ".sig", "--key", public)[0], 0)

    def test_keygen_keeps_the_private_key_to_its_owner_and_never_replaces(self):
        self.assertEqual(os.stat(self.private).st_mode & 0o777, 0o600)
        with open(self.public) as f:
            self.assertTrue(f.read().startswith("-----BEGIN PUBLIC KEY-----"))
        before = open(self.private, "rb").read()
        for pair in [(self.private, os.path.join(self.dir, "new.pem")),
                     (os.path.join(self.dir, "new.pem"), self.public)]:
            code, _, err = tool("keygen", *pair)
            self.assertEqual(code, 2)
            self.assertIn("exists; not replaced", err)
            self.assertFalse(os.path.exists(os.path.join(self.dir, "new.pem")))
        self.assertEqual(open(self.private, "rb").read(), before)

    def test_verify_accepts_only_the_signed_bytes_under_the_signing_key(self):
        signature = self.sign(self.manifest)
        other_private = os.path.join(self.dir, "other.pem")
        other_public = os.path.join(self.dir, "other-public.pem")
        self.assertEqual(tool("keygen", other_private, other_public)[0], 0)
        text = open(self.manifest, "rb").read()
        changed = self.write("changed.json", text.replace(b"2.4.1", b"2.4.2", 1))
        with open(signature, "rb") as f:
            lines = f.read().split(b"\n")
        rows = [
            ("signed bytes, signing key", self.manifest, signature, self.public, 0, "valid"),
            ("one byte changed", changed, signature, self.public, 2, "does not match"),
            ("another key's signature", self.manifest, self.sign(self.manifest, other_private, "other.sig"),
             self.public, 2, "does not match"),
            ("the other public key", self.manifest, signature, other_public, 2, "does not match"),
            ("empty signature file", self.manifest, self.write("empty.sig", b""), self.public, 2,
             "is not a signature file"),
            ("signature cut short", self.manifest,
             self.write("short.sig", b"\n".join(lines[:2] + [lines[2][:-8]])), self.public, 2,
             "is not a signature file"),
            ("a private key given as public", self.manifest, signature, self.private, 2,
             "is not a PEM public key"),
        ]
        for name, manifest, sig, key, expected, says in rows:
            with self.subTest(name):
                code, out, _ = tool("verify", manifest, sig, "--key", key)
                self.assertEqual(code, expected, out)
                self.assertEqual(len(out.splitlines()), 1, out)
                self.assertIn(says, out)

    def test_expires_is_written_and_checked(self):
        self.assertIn('"Expires": "%s"' % utc_date(30), open(self.manifest, encoding="utf-8").read())
        code, out, _ = tool("check", self.manifest, "--host", "http://h/")
        self.assertEqual(code, 0, out)
        self.assertIn("expires:     " + utc_date(30), out)
        text = open(self.manifest, encoding="utf-8").read()
        for name, expires, warning in [
                ("missing", None, 'no "Expires"'),
                ("yesterday", utc_date(-1), "refuses this manifest from tomorrow"),
                ("two days ago", utc_date(-2), "refuses this manifest\n")]:
            with self.subTest(name):
                changed = text.replace('"Expires": "%s",\n' % utc_date(30),
                                       "" if expires is None else '"Expires": "%s",\n' % expires)
                path = self.write("install.json", changed.encode())
                code, out, _ = tool("check", path, "--host", "http://h/")
                self.assertEqual(code, 1, out)
                self.assertIn(warning, out)
        code, _, err = tool("make", os.path.join(self.dir, "release"), "--version", "1",
                            "--expires", "soon")
        self.assertEqual(code, 2)
        self.assertIn("--expires takes a number of days", err)

    def test_check_with_key_wants_a_valid_signature_and_every_hash(self):
        code, out, _ = tool("check", self.manifest, "--host", "http://h/", "--key", self.public)
        self.assertEqual(code, 2, out)
        self.assertIn("error: signature: no %s.sig beside it" % self.manifest, out)
        self.sign(self.manifest)
        code, out, _ = tool("check", self.manifest, "--host", "http://h/", "--key", self.public)
        self.assertEqual(code, 0, out)
        text = open(self.manifest, encoding="utf-8").read()
        unhashed = text.replace('"path": "logo.ico", "hash": "', '"path": "logo.ico", "x": "')
        self.assertNotEqual(unhashed, text)
        self.sign(self.write("install.json", unhashed.encode()))
        code, out, _ = tool("check", self.manifest, "--host", "http://h/", "--key", self.public)
        self.assertEqual(code, 2, out)
        self.assertIn("(logo.ico) has no hash: a build with a manifest key skips it", out)
        # Skipped, it is a fixed name the release then lacks.
        self.assertIn("error: logo.ico is not in the list", out)
        self.assertEqual(out.count("error:"), 2, out)

    def test_fetch_warns_two_weeks_before_the_served_manifest_expires(self):
        import installer_driver
        served = os.path.join(self.dir, "served")
        shutil.copytree(os.path.join(self.dir, "release"), os.path.join(served, "2.4.1"))
        shutil.copy(self.runtime, os.path.join(served, "2.4.1", "vstor_redist.exe"))
        code, out, err = tool("make", os.path.join(self.dir, "release"), "--version", "2.4.1",
                              "--expires", "10", "--vsto", "[host][vision]/vstor_redist.exe",
                              "--vsto-file", self.runtime, "-o", os.path.join(served, "install.json"))
        self.assertEqual(code, 0, err)
        shutil.move(self.sign(os.path.join(served, "install.json")),
                    os.path.join(served, "install.json.sig"))
        server = installer_driver.FileServer(served, port=0)
        self.addCleanup(server.stop)
        host = "http://127.0.0.1:%s/" % open(server.port_file).read()
        code, out, _ = tool("check", os.path.join(served, "install.json"), "--key", self.public,
                            "--fetch", "--host", host)
        self.assertEqual(code, 1, out)
        self.assertIn("warning: server: the served install.json expires on %s (10 days)"
                      % utc_date(10), out)

    def test_fetch_compares_what_the_server_serves_as_install_json_and_its_signature(self):
        import installer_driver
        served = os.path.join(self.dir, "served")
        shutil.copytree(os.path.join(self.dir, "release"), os.path.join(served, "2.4.1"))
        shutil.copy(self.runtime, os.path.join(served, "2.4.1", "vstor_redist.exe"))
        signature = self.sign(self.manifest)
        server = installer_driver.FileServer(served, port=0)
        self.addCleanup(server.stop)
        host = "http://127.0.0.1:%s/" % open(server.port_file).read()
        text = open(self.manifest, "rb").read()
        rows = [
            ("both as checked", text, open(signature, "rb").read(), []),
            ("no signature uploaded", text, None, ["install.json.sig: status 404"]),
            ("an older install.json left", text.replace(b"2.4.1", b"2.4.0", 1),
             open(signature, "rb").read(),
             ["install.json differs from the checked file", "does not sign"]),
            ("a signature of other bytes", text, self.sign(self.write(
                "other.json", text + b" "), name="other.sig") and
             open(os.path.join(self.dir, "other.sig"), "rb").read(), ["does not sign"]),
            ("nothing uploaded", None, None, ["install.json: status 404"]),
        ]
        for name, body, sig, expected in rows:
            with self.subTest(name):
                for file, data in (("install.json", body), ("install.json.sig", sig)):
                    path = os.path.join(served, file)
                    if data is None:
                        if os.path.exists(path):
                            os.remove(path)
                    else:
                        with open(path, "wb") as f:
                            f.write(data)
                code, out, _ = tool("check", self.manifest, "--key", self.public, "--fetch",
                                    "--host", host)
                errors = [line for line in out.splitlines() if line.startswith("error:")]
                self.assertEqual(code, 2 if expected else 0, out)
                self.assertEqual(len(errors), len(expected), out)
                for error, says in zip(errors, expected):
                    self.assertIn(says, error)


class ReadmeCommandsTest(unittest.TestCase):
    """The README's "Publishing a release" commands, run as written (in a folder laid out as
    they expect), so that the README never shows a command the tool refuses."""

    def commands(self):
        text = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
        section = text[text.index("### Publishing a release"):]
        section = section[:section.index("\n## ") if "\n## " in section else len(section)]
        lines = section.replace("\\\n", " ").splitlines()
        return [line.split("#")[0].strip() for line in lines
                if line.strip().startswith("build/host/tessaro-release ")]

    def test_the_publishing_commands_work_as_written(self):
        work = tempfile.mkdtemp()
        release_folder(os.path.join(work, "release", "1.0.0.7"))
        with open(os.path.join(work, "vstor_redist.exe"), "wb") as f:
            f.write(b"the VSTO runtime")
        os.makedirs(os.path.join(work, "upload-1.0.0.6"))
        code, out, err = tool("make", os.path.join(work, "release", "1.0.0.7"), "--version",
                              "1.0.0.6", "--expires", "30", "--vsto", "[host]vstor_redist.exe",
                              "-o", os.path.join(work, "upload-1.0.0.6", "install.json"))
        self.assertEqual(code, 0, err)
        commands = self.commands()
        self.assertGreaterEqual(len(commands), 5, commands)
        for command in commands:
            args = command.split()[1:]
            args = [a.strip("'") for a in args]
            if "publish" in args and "--installer" in args:
                # The installer scripts/release built, carrying the key keygen made.
                exe = os.path.join(work, "build", "release", "TessaroInstaller.exe")
                os.makedirs(os.path.dirname(exe), exist_ok=True)
                with open(os.path.join(work, "release-public.pem"), "rb") as f:
                    key = f.read()
                with open(exe, "wb") as f:
                    f.write(SigningTest.fake_installer(b"https://dl.example.cn/tessaro/", key))
            with self.subTest(command):
                done = subprocess.run([os.path.abspath(TOOL), *args], cwd=work,
                                      capture_output=True, text=True)
                self.assertIn(done.returncode, (0, 1), done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
