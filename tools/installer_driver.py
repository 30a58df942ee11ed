"""Drives the real installer under Wine and Xvfb: starts the file server and the exe, finds
windows and message boxes by their titles, clicks in client coordinates, reads pixels from
screenshots. Used by the end-to-end tests and the demo. Needs DISPLAY and WINEPREFIX set."""
import os
import re
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "Tessaro 安装程序"


def run(*args, check=True):
    return subprocess.run(args, capture_output=True, text=True, check=check).stdout


def ensure_wineserver():
    """A wineserver started by a captured command would hold its pipes open: start it first."""
    subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def captured(args, check=False, preexec_fn=None):
    """Output of a command through a file, not a pipe: Wine's helper processes inherit the
    handles and would keep a pipe open long after the command itself has ended."""
    ensure_wineserver()
    with tempfile.TemporaryFile() as out:
        done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)
        if check and done.returncode != 0:
            raise RuntimeError("%s ended with status %d" % (" ".join(args[:2]), done.returncode))
        out.seek(0)
        return out.read()


def wine(*args):
    # Console output of a Chinese Windows is in code page 936.
    return captured(["wine", *args]).decode("gbk", errors="replace")


def reg_delete(key):
    wine("reg", "delete", key, "/f")


def set_runtimes_present():
    """Registry marks of .NET 4.8, WebView2 and the VSTO runtime: no runtime installer runs."""
    wine("reg", "add", r"HKLM\SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full", "/v",
         "Release", "/t", "REG_DWORD", "/d", "528040", "/f")
    wine("reg", "add",
         r"HKLM\SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
         "/v", "pv", "/d", "120.0.0.0", "/f")
    wine("reg", "add", r"HKLM\SOFTWARE\Microsoft\VSTO Runtime Setup\v4R", "/v", "Version",
         "/t", "REG_DWORD", "/d", "10000000", "/f")


def set_runtimes_missing():
    """No registry mark of .NET 4.8, WebView2 or the VSTO runtime: every runtime installer runs."""
    reg_delete(r"HKLM\SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full")
    webview = r"Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
    for root in ("HKLM", "HKCU"):
        for node in ("", "WOW6432Node\\"):
            reg_delete(root + r"\SOFTWARE\%s%s" % (node, webview))
            reg_delete(root + r"\SOFTWARE\%sMicrosoft\VSTO Runtime Setup" % node)


def trust_test_ca(build_dir):
    """Trusts the build's throwaway test CA in this prefix: the demo product's VSTO runtime is
    signed under it (tests/win/helpers/trust_root.cpp)."""
    helper = os.path.join(build_dir, "tests", "win", "trust_root.exe")
    der = os.path.join(build_dir, "certs", "ca.der")
    captured(["wine", helper, der], check=True)


def install_dir_unix():
    """Where the default install directory lives in this prefix (read through Wine)."""
    out = wine("cmd", "/c", "echo", "%APPDATA%").strip().splitlines()[-1]
    return captured(["winepath", "-u", out + r"\Veldan\VERezazi2025"]).decode().strip()


def program_files_unix():
    """%ProgramFiles% as the 32-bit installer sees it, where only administrators make names."""
    out = wine("cmd", "/c", "echo", "%ProgramFiles%").strip().splitlines()[-1]
    return captured(["winepath", "-u", out]).decode().strip()


def uninstall_command(record):
    """The program "UninstallString" names in a `reg query` of the uninstall entry (quoted, as
    Programs and Features reads it)."""
    # The value itself, not "QuietUninstallString" (which holds the same program with "/S").
    command = re.search(r"^\s+UninstallString\s+REG_SZ\s+(.+)$", record, re.M).group(1).strip()
    return command[1:-1] if command.startswith('"') and command.endswith('"') else command


def port_taken_message(port):
    """None when 127.0.0.1:port is free; else which program holds it and how to free it."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("127.0.0.1", port))
        return None
    except OSError:
        pass
    finally:
        probe.close()
    holder, stop = "", "stop the program that listens there"
    try:
        listening = subprocess.run(["ss", "-ltnpH", "sport = :%d" % port], capture_output=True,
                                   text=True).stdout
        found = re.search(r'users:\(\("([^"]+)",pid=(\d+)', listening)
        if found:
            holder = " by %s (pid %s)" % found.groups()
            stop = "stop it (kill %s)" % found.group(2)
    except FileNotFoundError:
        pass
    return ("port %d on 127.0.0.1 is taken%s; the loopback build's file server needs it: %s, "
            "or wait until the tests or demo that use it have ended, then run again"
            % (port, holder, stop))


class FileServer:
    """tools/fileserver.py on the fixed port of the test and demo build."""

    def __init__(self, root, port=47801, rules=None):
        self.port_file = root.rstrip("/") + ".port"
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        args = ["python3", os.path.join(HERE, "fileserver.py"), "--root", root, "--port",
                str(port), "--port-file", self.port_file]
        if rules:
            import json
            rules_file = root.rstrip("/") + ".rules.json"
            with open(rules_file, "w") as f:
                json.dump(rules, f)
            args += ["--rules", rules_file]
        taken = port_taken_message(port)
        if taken:
            raise RuntimeError(taken)
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=self.errors)
        for _ in range(100):
            if os.path.exists(self.port_file) and open(self.port_file).read():
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.errors.seek(0)
        said = self.errors.read().decode("utf-8", "replace").strip().splitlines()
        raise RuntimeError("file server did not start on 127.0.0.1:%d%s" % (
            port, (": " + said[-1]) if said else ""))

    def log(self):
        import urllib.request
        port = open(self.port_file).read()
        with urllib.request.urlopen("http://127.0.0.1:%s/__control/log" % port) as r:
            return [line.split("\t") for line in r.read().decode().splitlines()]

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.errors.close()


class Installer:
    """One run of the installer exe under Wine."""

    def __init__(self, exe, cwd=None, preexec_fn=None, env=None, log=None):
        """env: extra environment variables; log: a file for Wine's output (else discarded)."""
        ensure_wineserver()
        self.log = open(log, "wb") if log else subprocess.DEVNULL
        self.process = subprocess.Popen(["wine", exe], cwd=cwd, stdout=self.log,
                                        stderr=self.log, preexec_fn=preexec_fn,
                                        env=dict(os.environ, **(env or {})))
        self.window = find_window("^%s$" % TITLE, timeout=30)

    def geometry(self):
        return geometry(self.window)

    def click(self, x, y):
        run("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1")
        time.sleep(0.3)

    def hover(self, x, y):
        run("xdotool", "mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.4)

    def pixel(self, x, y):
        """Colour (r, g, b) at a client point of the window, from a fresh screenshot."""
        gx, gy, _, _ = self.geometry()
        return screen_pixel(gx + x, gy + y)

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.log != subprocess.DEVNULL:
            self.log.close()
        # The next run must not find this run's window while X is still taking it away.
        deadline = time.time() + 10
        while time.time() < deadline and run("xdotool", "search", "--onlyvisible", "--name",
                                             "^%s$" % TITLE, check=False).split():
            time.sleep(0.2)


def find_window(name_regex, timeout=20, required=True):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = run("xdotool", "search", "--onlyvisible", "--name", name_regex, check=False).split()
        if found:
            return found[-1]
        time.sleep(0.2)
    if required:
        raise TimeoutError("no window named %s" % name_regex)
    return None


def geometry(window):
    values = {}
    for line in run("xdotool", "getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.lstrip("-").isdigit() else value
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def answer_box(caption, timeout=30):
    """Waits for a message box with one OK button by its caption and presses the button."""
    box = find_window("^%s$" % caption, timeout=timeout)
    time.sleep(0.3)
    # A click, not a key: a box shown by a worker thread does not get sent keys. The OK-only
    # box has its button centred near the bottom.
    _, _, width, height = geometry(box)
    run("xdotool", "mousemove", "--window", box, str(width // 2), str(height - 24), "click", "1")
    deadline = time.time() + 10
    while time.time() < deadline and box in run("xdotool", "search", "--onlyvisible", "--name",
                                                "^%s$" % caption, check=False).split():
        time.sleep(0.2)
    time.sleep(0.3)
    return box


def press_key(box, key, timeout=10):
    """Sends key to a message box of a window thread (its default button: "Return") and waits
    until that box is gone, so that the next box of the same caption is not taken for it."""
    caption = run("xdotool", "getwindowname", box).strip()
    run("xdotool", "key", "--window", box, key)
    deadline = time.time() + timeout
    while time.time() < deadline and box in run("xdotool", "search", "--onlyvisible", "--name",
                                                "^%s$" % caption, check=False).split():
        time.sleep(0.2)


def screenshot(path):
    run("import", "-window", "root", path)


def screen_pixel(x, y):
    raw = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                          "rgb:-"],
                         capture_output=True, check=True).stdout
    return tuple(raw[:3])


def close_to(colour, argb, tolerance=24):
    want = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255)
    return all(abs(a - b) <= tolerance for a, b in zip(colour, want))
