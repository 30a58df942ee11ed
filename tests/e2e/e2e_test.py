"""End-to-end: the real installer exe under Wine and Xvfb against the loopback file server.
Clicks at the element rectangles, answers message boxes by caption, checks pixels and then
the machine. Screenshots of one full run are kept in the artefacts folder."""
import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
from urllib.parse import unquote

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import installer_driver as d  # noqa: E402

BUILD = os.environ["TESSARO_BUILD_DIR"]
EXE = os.path.join(BUILD, "TessaroInstaller.exe")
STUB = os.path.join(BUILD, "tests", "win", "fake_installer.exe")
SIGNED_STUB = os.path.join(BUILD, "tests", "win", "fake_installer_signed.exe")
# The installer built with the two test release keys, and their private halves.
KEYED_EXE = os.path.join(BUILD, "tests", "win", "TessaroInstallerKeyed.exe")
TEST_RELEASE_KEY = os.path.join(ROOT, "tests", "data", "keys", "release-test-private.pem")
TEST_RELEASE_KEY_2 = os.path.join(ROOT, "tests", "data", "keys", "release-test-2-private.pem")
RELEASE_TOOL = os.path.join(ROOT, "build", "host", "tessaro-release")
UNINSTALLER = os.path.join(BUILD, "Uninstall.exe")
WORK = os.path.join(BUILD, "e2e")
ARTEFACTS = os.path.join(WORK, "screenshots")
GREEN, GREY, RED, WHITE = 0xFF07C160, 0xFFC8C8C8, 0xFFE81123, 0xFFFFFFFF
PRODUCT_PATHS = ["MicrosoftEdgeWebview2Setup.exe", "Uninstall.exe", "VERezazi2025.Excel.vsto",
                 "VERezazi2025.PPT.vsto", "VERezazi2025.Word.vsto", "ZEVoduru.exe",
                 "ZEVoduruStart.pptx", "docs/说明书.txt", "fonts/TessaroSans.ttf", "logo.ico",
                 "ndp48-web.exe", "x64/lib/helper.dll"]


def make_product():
    """The demo product in WORK/served; its VSTO runtime is signed by the test CA."""
    subprocess.run([os.path.join(ROOT, "tools", "make-demo-product"), os.path.join(WORK, "served"),
                    STUB, "--vsto-stub", SIGNED_STUB, "--uninstaller", UNINSTALLER], check=True,
                   capture_output=True)


def set_dpi(dpi):
    d.wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
           "/d", str(dpi), "/f")
    subprocess.run(["wineserver", "-k"])
    subprocess.run(["wineserver", "-w"])
    d.ensure_wineserver()


class WindowTestCase(unittest.TestCase):
    """Starts the file server and the installer for one test; cleans both up."""
    server = None

    @classmethod
    def setUpClass(cls):
        os.makedirs(ARTEFACTS, exist_ok=True)
        set_dpi(96)
        d.trust_test_ca(BUILD)

    def start(self, rules=None, fresh=True, exe=EXE, make=True, **installer_args):
        if fresh:
            # Nothing installed: neither the user's entry nor the record administrators keep
            # (which the installer goes by).
            d.reg_delete(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VERezazi2025")
            shutil.rmtree(os.path.dirname(protected_record_unix()), ignore_errors=True)
        if make:
            make_product()
        self.server = d.FileServer(os.path.join(WORK, "served"), rules=rules)
        self.addCleanup(self.server.stop)
        app = d.Installer(exe, **installer_args)
        self.addCleanup(app.kill)
        return app

    def install_and_close(self, **start_args):
        """One whole install that succeeds, then the window closed; server and exe stopped."""
        app = self.start(**start_args)
        self.wait_enabled(app)
        app.click(240, 195)
        d.answer_box("安装成功", timeout=120)
        app.click(460, 15)
        self.assertEqual(app.wait_exit(15), 0)
        self.server.stop()
        self.doCleanups()

    def wait_enabled(self, app, x=240, y=195):
        # The pointer off every element: a hovered enabled button is a darker green.
        app.hover(12, 12)
        deadline = time.time() + 15
        while time.time() < deadline:
            if d.close_to(app.pixel(x, y), GREEN):
                return
            time.sleep(0.3)
        self.fail("install button never became enabled")



class InstallerWindowTest(WindowTestCase):
    def test_window_at_96_dpi(self):
        app = self.start()
        x, y, w, h = app.geometry()
        self.assertEqual((w, h), (480, 305))
        self.assertEqual((x, y), ((1280 - 480) // 2, (800 - 305) // 2))
        self.wait_enabled(app)
        # The install button (150, 175, 180, 40): green inside, white just outside.
        for px, py in [(160, 195), (320, 195), (240, 178), (240, 212)]:
            self.assertTrue(d.close_to(app.pixel(px, py), GREEN), (px, py))
        for px, py in [(240, 171), (240, 218), (146, 195)]:
            self.assertTrue(d.close_to(app.pixel(px, py), WHITE), (px, py))
        # Border: light grey on the top and left edges between the corners.
        self.assertTrue(d.close_to(app.pixel(240, 0), 0xFFDCDCDC, 40))
        self.assertTrue(d.close_to(app.pixel(0, 150), 0xFFDCDCDC, 40))
        # Version tag: green while nothing is installed (right edge at 380, top at 112).
        self.assertTrue(d.close_to(app.pixel(377, 114), GREEN))
        # Close button turns red on hover.
        self.assertFalse(d.close_to(app.pixel(443, 3), RED))
        app.hover(460, 15)
        self.assertTrue(d.close_to(app.pixel(443, 3), RED))
        d.screenshot(os.path.join(ARTEFACTS, "96dpi-ready.png"))

    def test_title_under_a_western_locale(self):
        # Wine takes its ANSI code page from the locale: C.UTF-8 gives 1252. The window is
        # found by its exact Chinese title (Installer() waits for it), as the taskbar shows it.
        app = self.start(env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        self.assertEqual(d.run("xdotool", "getwindowname", app.window).strip(), d.TITLE)

    def test_version_tag_grey_when_the_offer_is_not_newer(self):
        set_installed_record(self, "1.0.0.6", "C:\\Tessaro\\")
        app = self.start(fresh=False)
        self.wait_enabled(app)
        self.assertTrue(d.close_to(app.pixel(377, 114), GREY))
        app.hover(377, 114)
        self.assertTrue(d.close_to(app.pixel(377, 114), 0xFFB4B4B4), "hover darkens it")

    def test_window_at_higher_dpi(self):
        for dpi, size, button in [(120, (600, 381), (187, 218, 225, 50)),
                                  (144, (720, 457), (225, 262, 270, 60))]:
            with self.subTest(dpi=dpi):
                set_dpi(dpi)
                try:
                    app = self.start()
                    self.assertEqual(app.geometry()[2:], size)
                    bx, by, bw, bh = button
                    self.wait_enabled(app, bx + bw // 2, by + bh // 2)
                    for px, py in [(bx + 10, by + bh // 2), (bx + bw - 10, by + bh // 2)]:
                        self.assertTrue(d.close_to(app.pixel(px, py), GREEN), (px, py))
                    self.assertTrue(d.close_to(app.pixel(bx + bw // 2, by - 4), WHITE))
                    self.assertTrue(d.close_to(app.pixel(bx + bw // 2, by + bh + 3), WHITE))
                    d.screenshot(os.path.join(ARTEFACTS, "%ddpi-ready.png" % dpi))
                    app.kill()
                    self.server.stop()
                    self.doCleanups()
                finally:
                    set_dpi(96)

    def test_advanced_panel_and_agreement(self):
        app = self.start()
        self.wait_enabled(app)
        app.click(240, 280)  # 高级设置
        time.sleep(0.5)
        self.assertEqual(app.geometry()[2:], (480, 390))
        self.assertTrue(d.close_to(app.pixel(60, 343), 0xFFFAFAFA, 8), "install-path panel")
        d.screenshot(os.path.join(ARTEFACTS, "96dpi-advanced.png"))
        app.click(240, 280)  # 收起
        time.sleep(0.5)
        self.assertEqual(app.geometry()[2:], (480, 305))

        def ticked():
            return any(d.close_to(app.pixel(170 + dx, 240 + dy), 0xFF0078D7, 40)
                       for dx, dy in [(3, 0), (4, 1), (6, 3), (9, 0), (11, -2)])

        self.assertTrue(ticked())
        app.click(300, 240)  # the link text "用户协议": opens the page, keeps the tick
        time.sleep(1)
        self.assertTrue(ticked())
        app.click(176, 240)  # the box itself
        self.assertFalse(ticked())
        app.click(240, 195)  # install while unticked
        d.answer_box("提示")
        self.assertIsNone(d.find_window("^重要提示$", timeout=1, required=False))
        self.assertEqual(app.geometry()[2:], (480, 305))

    def test_nothing_of_the_working_folder_is_drawn(self):
        # An elevated installer usually starts in the user's Downloads folder: a red
        # "src/logo.png" and "src/logo.ico" left there are neither drawn nor shown as its icon.
        folder = os.path.join(WORK, "downloads")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "src"))
        d.run("convert", "-size", "256x256", "xc:#FF0000", os.path.join(folder, "src", "logo.png"))
        d.run("convert", "-size", "32x32", "xc:#FF0000", os.path.join(folder, "src", "logo.ico"))
        app = self.start(cwd=folder)
        self.wait_enabled(app)
        logo = [app.pixel(x, y) for x, y in [(222, 45), (258, 80), (240, 40), (215, 70)]]
        self.assertFalse(any(d.close_to(p, 0xFFFF0000, 40) for p in logo), logo)
        self.assertTrue(any(d.close_to(p, GREEN, 40) for p in logo), logo)
        # The numbers, not xprop's drawing of the icon: width, height, then ARGB pixels.
        icon = d.run("xprop", "-id", app.window, "-f", "_NET_WM_ICON", "32c", "=$0+\n",
                     "_NET_WM_ICON")
        values = [int(v) for v in re.findall(r"\d+", icon.partition("=")[2])]
        self.assertGreater(len(values), 2 + 16 * 16, "the window has an icon")
        pixels = values[2:2 + values[0] * values[1]]
        red = sum(1 for v in pixels if v & 0xFFFFFF == 0xFF0000)
        green = sum(1 for v in pixels if v & 0xFFFFFF == 0x07C160)
        self.assertLess(red, len(pixels) // 10, "the embedded icon, not the planted one")
        self.assertGreater(green, len(pixels) // 10)

    def test_install_before_manifest_arrives(self):
        app = self.start(rules={"/install.json": {"delay": 4}})
        app.hover(240, 195)
        self.assertTrue(d.close_to(app.pixel(160, 195), GREY), "disabled stays grey under the pointer")
        app.click(240, 195)
        d.answer_box("提示", timeout=3)
        self.wait_enabled(app)

    def test_full_install_then_close_during_a_second_run(self):
        app = self.start()
        self.wait_enabled(app)
        d.screenshot(os.path.join(ARTEFACTS, "run-1-ready.png"))
        app.click(240, 195)
        time.sleep(0.6)
        d.screenshot(os.path.join(ARTEFACTS, "run-2-installing.png"))
        box = d.find_window("^(安装成功|安装完成（有警告）|警告|下载错误|目录错误|目录不可用|重要提示)$",
                            timeout=90)
        self.assertEqual(d.run("xdotool", "getwindowname", box).strip(), "安装成功")
        d.screenshot(os.path.join(ARTEFACTS, "run-3-success-box.png"))
        d.answer_box("安装成功")
        self.assertTrue(d.close_to(app.pixel(240, 195), GREEN), "进入Office is shown")
        self.assertFalse(d.close_to(app.pixel(176, 240), 0xFF0078D7, 40), "checkbox hidden")
        d.screenshot(os.path.join(ARTEFACTS, "run-4-finished.png"))
        target = d.install_dir_unix()
        for path in ["ZEVoduru.exe", "fonts/TessaroSans.ttf", "docs/说明书.txt",
                     "VERezazi2025.Word.vsto", "x64/lib/helper.dll"]:
            self.assertTrue(os.path.exists(os.path.join(target, path)), path)
        record = d.wine("reg", "query",
                      r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VERezazi2025")
        self.assertIn("1.0.0.6", record)
        self.assertFalse([p for _, _, p in self.server.log() if "install.json.sig" in p],
                         "a build without a manifest key asks for no signature")
        app.click(460, 15)  # close
        self.assertEqual(app.wait_exit(10), 0)
        self.server.stop()
        self.doCleanups()

        # Second run: five downloads are slow (six run at once, so each waits longer than the
        # close below); closing mid-way ends the process with no box.
        shutil.rmtree(target, ignore_errors=True)
        slow = {"/1.0.0.6/" + p: {"delay": 6} for p in
                ["MicrosoftEdgeWebview2Setup.exe", "Uninstall.exe", "VERezazi2025.Excel.vsto",
                 "VERezazi2025.PPT.vsto", "VERezazi2025.Word.vsto"]}
        app = self.start(rules=slow, fresh=False)
        self.wait_enabled(app)
        app.click(240, 195)
        time.sleep(2.5)
        app.click(460, 15)
        # Nothing installed by this window: "cancelled by the user" for deployment tools.
        # (Wine hands on the low 8 bits of an exit code.)
        self.assertEqual(app.wait_exit(15), 1602 & 0xFF, "the process ends, the worker still running")
        self.assertIsNone(d.find_window("^(下载错误|警告|安装成功)$", timeout=2, required=False))
        self.server.stop()
        self.doCleanups()

        # The next run repairs whatever the closed one left half-written.
        app = self.start(fresh=False)
        self.wait_enabled(app)
        app.click(240, 195)
        d.answer_box("安装成功", timeout=90)
        self.assertEqual(release_check(target), [], "every file present with its hash")


PROBE = os.path.join(BUILD, "tests", "win", "a11y_probe.exe")
# MSAA roles and states the probe reports.
ROLE_PUSHBUTTON, ROLE_CHECKBUTTON, ROLE_LINK, ROLE_STATICTEXT, ROLE_PROGRESSBAR = 43, 44, 30, 41, 48
UNAVAILABLE, FOCUSED, CHECKED, INVISIBLE, FOCUSABLE = 0x1, 0x4, 0x10, 0x8000, 0x100000


def start_probe(*steps, title=d.TITLE):
    """Starts the assistive-technology probe on the window of that title (it waits for it)."""
    return subprocess.Popen(["wine", PROBE, title] + list(steps), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)


def probe_report(process, timeout=120):
    """The probe's results (one per step) and the WinEvents it saw."""
    out, _ = process.communicate(timeout=timeout)
    text = out.decode("utf-8", "replace").strip().splitlines()
    report = json.loads(text[-1]) if text else {"error": "no output"}
    report["code"] = process.returncode
    return report


def probe(*steps, timeout=120):
    return probe_report(start_probe(*steps), timeout)


def part(tree, name):
    return next(p for p in tree["parts"] if p["name"] == name)


def focused_name(tree):
    return next((p["name"] for p in tree["parts"] if p["child"] == tree["focus"]), None)


class AccessibilityTest(WindowTestCase):
    """The window as a screen reader reads it and as someone without a mouse uses it: read from
    another process through MSAA, typed on with SendInput."""

    def ready(self, **start_args):
        app = self.start(**start_args)
        self.wait_enabled(app)
        return app

    def test_focus_moves_and_is_announced_in_every_phase(self):
        close, install, box, link, advanced = "关闭", "立即安装", "已阅读并同意 用户协议", "用户协议", "高级设置"
        tag = "版本 1.0.0.6，查看更新记录"
        # phase, how it is reached, keys, the focus events they raise (in order), the part that
        # has the focus at the end
        rows = [
            ("fetching: the disabled install button is passed over", "fetching",
             ["TAB", "TAB", "TAB"], [close, box, link], link),
            ("ready: the install button has the focus; Tab and Shift+Tab wrap", "ready",
             ["TAB", "TAB", "TAB", "TAB", "SHIFT+TAB", "SHIFT+TAB"],
             [box, link, advanced, close, advanced, link], link),
            ("agreement unchecked by Space, still in the order", "unchecked",
             ["SHIFT+TAB", "SHIFT+TAB"], [install, tag], tag),
            ("advanced panel open: its change button joins the order", "advanced",
             ["TAB", "TAB"], ["更改 >", close], close),
        ]
        for name, phase, keys, expected_events, end in rows:
            with self.subTest(name):
                if phase == "fetching":
                    app = self.start(rules={"/install.json": {"delay": 8}})
                    time.sleep(1)
                else:
                    app = self.ready()
                    ready = probe("waitfocus:" + install, "tree")
                    self.assertEqual(ready["results"][0], True, "the install button takes it")
                    if phase == "unchecked":
                        r = probe("key:TAB", "key:SPACE", "tree")
                        self.assertEqual(part(r["results"][2], box)["state"] & CHECKED, 0)
                        self.assertIn(("state", box),
                                      [(e["event"], e["name"]) for e in r["events"]])
                    if phase == "advanced":
                        r = probe("key:TAB", "key:TAB", "key:TAB", "key:ENTER", "tree")
                        self.assertEqual(app.geometry()[2:], (480, 390))
                        self.assertEqual(focused_name(r["results"][4]), "收起")
                r = probe(*(["key:" + k for k in keys] + ["tree"]))
                focus_events = [e["name"] for e in r["events"] if e["event"] == "focus"]
                self.assertEqual(focus_events, expected_events)
                tree = r["results"][-1]
                self.assertEqual(focused_name(tree), end)
                self.assertTrue(part(tree, end)["state"] & FOCUSED)
                if phase == "fetching":
                    self.assertTrue(part(tree, install)["state"] & UNAVAILABLE)
                    self.assertFalse(part(tree, install)["state"] & FOCUSABLE)
                app.kill()
                self.server.stop()
                self.doCleanups()

    def test_parts_read_hit_and_act_as_a_screen_reader_does(self):
        app = self.ready()
        r = probe("tree", "hit:240,195", "hit:300,240", "hit:10,150", "do:9", "tree")
        tree = r["results"][0]
        self.assertEqual(tree["name"], d.TITLE)
        self.assertEqual(tree["count"], 11)
        expected = [  # name, role, visible, location
            ("关闭", ROLE_PUSHBUTTON, True, [440, 0, 40, 30]),
            ("立即安装", ROLE_PUSHBUTTON, True, [150, 175, 180, 40]),
            ("进入Office", ROLE_PUSHBUTTON, False, None),
            ("安装进度", ROLE_PROGRESSBAR, False, None),
            ("已阅读并同意 用户协议", ROLE_CHECKBUTTON, True, [170, 230, 200, 20]),
            ("用户协议", ROLE_LINK, True, None),
            ("高级设置", ROLE_PUSHBUTTON, True, [200, 265, 80, 30]),
            ("更改 >", ROLE_PUSHBUTTON, False, None),
        ]
        for name, role, visible, location in expected:
            p = part(tree, name)
            self.assertEqual(p["role"], role, name)
            self.assertEqual(not p["state"] & INVISIBLE, visible, name)
            if location:
                self.assertEqual(p["location"], location, name)
        self.assertTrue(part(tree, "已阅读并同意 用户协议")["state"] & CHECKED)
        self.assertEqual(part(tree, "已阅读并同意 用户协议")["action"], "取消勾选")
        names = [p["name"] for p in tree["parts"]]
        self.assertLess(names.index("立即安装"), names.index("已阅读并同意 用户协议"),
                        "read top to bottom")
        # Hit tests: the install button, the link text inside the agreement, empty space.
        self.assertEqual(r["results"][1], part(tree, "立即安装")["child"])
        self.assertEqual(r["results"][2], part(tree, "用户协议")["child"])
        self.assertEqual(r["results"][3], 0)
        # The advanced link's default action opens the panel, as a click does.
        self.assertEqual(r["results"][4], 0)
        time.sleep(0.5)
        self.assertEqual(app.geometry()[2:], (480, 390))
        after = r["results"][5]
        self.assertEqual(part(after, "收起")["role"], ROLE_PUSHBUTTON)
        self.assertFalse(part(after, "更改 >")["state"] & INVISIBLE)
        events = [(e["event"], e["name"]) for e in r["events"]]
        self.assertIn(("show", "更改 >"), events)
        self.assertIn(("name", "收起"), events)

    def test_a_whole_install_with_the_keyboard_alone(self):
        app = self.ready()
        before = time.time()
        r = probe("waitfocus:立即安装", "key:ENTER", "waitbox:安装成功:120000", "tree", "key:ENTER",
                  "waitfocus:进入Office", "tree", timeout=180)
        self.assertEqual(r["code"], 0, r)
        events = r["events"]
        kinds = [(e["event"], e["name"]) for e in events]
        # The run is heard: the install button goes, the status line speaks, the bar moves and
        # ends at 100 %, the button to go on appears and takes the focus.
        self.assertIn(("hide", "立即安装"), kinds)
        statuses = [e["name"] for e in events if e["event"] == "name" and e["name"]]
        self.assertIn("安装完成！", statuses)
        values = [e for e in events if e["event"] == "value"]
        self.assertTrue(values, "progress announced")
        self.assertEqual(values[-1]["value"], "100%")
        times = [e["time"] for e in values if e["value"] != "100%"]
        for earlier, later in zip(times, times[1:]):
            self.assertGreaterEqual(later - earlier, 990, "at most about once a second")
        self.assertIn(("show", "进入Office"), kinds)
        self.assertEqual([e["name"] for e in events if e["event"] == "focus"][-1], "进入Office")
        finished = r["results"][6]
        self.assertEqual(focused_name(finished), "进入Office")
        self.assertTrue(part(finished, "安装进度")["state"] & INVISIBLE)
        # Finished: Tab goes on from "进入Office" (the last stop) to close and the version tag.
        r = probe("key:TAB", "key:TAB", "tree")
        self.assertEqual([e["name"] for e in r["events"] if e["event"] == "focus"],
                         ["关闭", "版本 1.0.0.6，查看更新记录"])
        self.assertEqual(focused_name(r["results"][2]), "版本 1.0.0.6，查看更新记录")
        # Esc closes the finished window, as its close button does.
        probe("key:ESC")
        self.assertEqual(app.wait_exit(15), 0)
        self.assertIn("1.0.0.6", d.wine("reg", "query", UNINSTALL_KEY, "/v", "DisplayVersion"))
        self.assertLess(time.time() - before, 170)

    def test_escape_closes_as_the_close_button_does(self):
        app = self.ready()
        probe("key:ESC")
        self.assertEqual(app.wait_exit(15), 1602 & 0xFF, "closed without installing (1602)")

    def test_larger_text_grows_the_window_and_its_controls(self):
        key = r"HKCU\Software\Microsoft\Accessibility"
        d.wine("reg", "add", key, "/v", "TextScaleFactor", "/t", "REG_DWORD", "/d", "225", "/f")
        self.addCleanup(d.wine, "reg", "delete", key, "/v", "TextScaleFactor", "/f")
        app = self.start()
        _, _, width, height = app.geometry()
        self.assertGreater(width, 480)
        self.assertGreater(height, 305)
        tree = probe("waitfocus:立即安装:20000", "tree")["results"][1]
        x, y, w, h = part(tree, "立即安装")["location"]
        self.assertEqual((w, h), (int(180 * 2.25), int(40 * 2.25)))
        self.wait_enabled(app, x + w // 2, y + h // 2)
        for px, py in [(x + 12, y + h // 2), (x + w - 12, y + h // 2)]:
            self.assertTrue(d.close_to(app.pixel(px, py), GREEN), (px, py))
        # Every visible part lies inside the window and no two of them overlap.
        shown = [p for p in tree["parts"] if not p["state"] & INVISIBLE and p["location"][2]]
        for p in shown:
            px, py, pw, ph = p["location"]
            self.assertTrue(0 <= px and 0 <= py and px + pw <= width and py + ph <= height, p)
        boxes = [p for p in shown if p["name"] not in ("用户协议",)]  # inside the agreement
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                ax, ay, aw, ah = a["location"]
                bx, by, bw, bh = b["location"]
                self.assertFalse(ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah,
                                 (a["name"], b["name"]))
        d.screenshot(os.path.join(ARTEFACTS, "text-225.png"))


def release_check(folder):
    """Errors of the release tool's check of the served manifest against an install folder."""
    tool = os.path.join(ROOT, "build", "host", "tessaro-release")
    done = subprocess.run([tool, "check", os.path.join(WORK, "served", "install.json"),
                           "--files", folder], capture_output=True, text=True)
    return [line for line in done.stdout.splitlines() if line.startswith("error:")]


class FaultSurvivalTest(WindowTestCase):
    """What the user sees and what the machine holds when the network or the disk fails."""

    def test_server_killed_during_downloads_then_a_second_run_completes(self):
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        # Six downloads run at once: each must still be waiting when the server dies.
        everything_slow = {"/1.0.0.6/" + p: {"delay": 3} for p in PRODUCT_PATHS}
        app = self.start(rules=everything_slow)
        self.wait_enabled(app)
        app.click(240, 195)
        time.sleep(2.5)
        self.server.stop()  # the server dies mid-run: every further request is refused
        d.answer_box("下载错误", timeout=90)
        app.hover(12, 12)
        self.assertTrue(d.close_to(app.pixel(240, 195), GREEN), "the install button is back")
        # Downloads wait in the staging folder until the phase completes: an aborted fresh
        # install leaves no product file, half-written or whole, and no staging folder.
        left = [os.path.relpath(os.path.join(top, f), target)
                for top, _, names in os.walk(target) for f in names]
        self.assertEqual(left, [])

        served = os.path.join(WORK, "served")
        self.server = d.FileServer(served)
        self.addCleanup(self.server.stop)
        app.click(240, 195)
        d.answer_box("安装成功", timeout=90)
        fetched = sorted(unquote(path) for _, _, path in self.server.log()
                         if unquote(path)[len("/1.0.0.6/"):] in PRODUCT_PATHS)
        self.assertEqual(fetched, sorted("/1.0.0.6/" + p for p in PRODUCT_PATHS))
        self.assertEqual(release_check(target), [])

    def test_update_killed_at_several_points_leaves_whole_files(self):
        """Version A installed, version B (five files changed) served slowly, the installer
        killed with SIGKILL at several points of the update: every target is a whole file of A
        or of B; the next run completes B."""
        d.set_runtimes_present()  # the files are under test here, not the runtimes
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        self.install_and_close()

        changed = ["VERezazi2025.Excel.vsto", "VERezazi2025.Word.vsto", "ZEVoduruStart.pptx",
                   "docs/说明书.txt", "x64/lib/helper.dll"]
        release = os.path.join(WORK, "served", "1.0.0.6")
        version_a = {p: open(os.path.join(release, p), "rb").read() for p in changed}
        # Large enough that a slow transfer (48 KiB at 32 KiB/s) is under way at a kill point.
        version_b = {p: (version_a[p] + b"\nversion B\n" * 5000)[:49152] for p in changed}

        def serve_b(slow):
            make_product()
            for p in changed:
                with open(os.path.join(release, p), "wb") as f:
                    f.write(version_b[p])
            # The VSTO runtime is served beside the release but never listed (as the demo
            # product has it): out of the folder while the release tool lists it.
            vsto = os.path.join(release, "vstor_redist.exe")
            aside = os.path.join(WORK, "vstor_redist.exe.aside")
            os.rename(vsto, aside)
            made = subprocess.run([os.path.join(ROOT, "build", "host", "tessaro-release"), "make",
                                   release, "--version", "1.0.0.6", "--vsto",
                                   "[host][vision]/vstor_redist.exe"],
                                  capture_output=True, check=True)
            os.rename(aside, vsto)
            with open(os.path.join(WORK, "served", "install.json"), "wb") as f:
                f.write(made.stdout)
            rules = {"/1.0.0.6/" + p: {"rate": 32768} for p in changed} if slow else None
            self.server = d.FileServer(os.path.join(WORK, "served"), rules=rules)
            self.addCleanup(self.server.stop)
            app = d.Installer(EXE)
            self.addCleanup(app.kill)
            return app

        kill_points = [1.0, 3.5, 6.0]
        for seconds in kill_points:
            app = serve_b(slow=True)
            self.wait_enabled(app)
            app.click(240, 195)
            time.sleep(seconds)
            app.kill()  # SIGKILL, then waits for the window to go
            self.assertIsNone(d.find_window("^%s$" % d.TITLE, timeout=1, required=False))
            for p in changed:
                held = open(os.path.join(target, p), "rb").read()
                self.assertTrue(held in (version_a[p], version_b[p]),
                                "%s after %ss: %d bytes, neither A nor B" % (p, seconds, len(held)))
            self.server.stop()
            self.doCleanups()

        app = serve_b(slow=False)
        self.wait_enabled(app)
        app.click(240, 195)
        d.answer_box("安装成功", timeout=120)
        self.assertEqual(release_check(target), [])
        for p in changed:
            self.assertEqual(open(os.path.join(target, p), "rb").read(), version_b[p])
        self.assertFalse(os.path.exists(os.path.join(target, ".tessaro-staging")))
        print("\nupdate killed at %d points: %s s after the install click"
              % (len(kill_points), ", ".join(map(str, kill_points))), file=sys.stderr)

    def test_disk_full_is_a_failed_download_not_a_success(self):
        if os.geteuid() != 0:
            self.skipTest("mounting the small disk needs root")
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        make_product()
        release = os.path.join(WORK, "served", "1.0.0.6")
        sizes = {p: os.path.getsize(os.path.join(release, p)) for p in PRODUCT_PATHS}
        # Room for every file but one as large as the font; the runtimes count as present so
        # that nothing else is written there.
        room = sum(sizes.values()) - sizes["fonts/TessaroSans.ttf"] + 16384
        d.set_runtimes_present()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % (room + 65536), "tmpfs",
                        target], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", target])
        # With every size in the manifest, the run says so before downloading anything.
        app = self.start()
        self.wait_enabled(app)
        app.click(240, 195)
        d.answer_box("磁盘空间不足", timeout=60)
        app.kill()
        self.server.stop()
        self.assertEqual(os.listdir(target), [])
        # Unattended, the same is its own exit code and log line.
        self.log = os.path.join(WORK, "disk-full.log")
        code, lines = UnattendedTest.run_installer(self, "/S")
        self.assertEqual(code, 8, "\n".join(lines))
        UnattendedTest.assert_logged(self, lines, "[提示框 BOX] 磁盘空间不足", "[退出代码 EXIT] 8")
        self.assertEqual(os.listdir(target), [])
        # Without sizes (an unkeyed manifest may omit them) the disk fills during the downloads.
        manifest = os.path.join(WORK, "served", "install.json")
        with open(manifest, encoding="utf-8") as f:
            text = f.read()
        with open(manifest, "w", encoding="utf-8") as f:
            f.write(re.sub(r', "size": \d+', "", text))
        app = self.start(make=False)
        self.wait_enabled(app)
        app.click(240, 195)
        # A full disk stays full: the run stops at once, says why (not the network), and
        # leaves nothing: the staged files go with the staging folder.
        d.answer_box("磁盘空间不足", timeout=90)
        self.assertIsNone(d.find_window("^(下载错误|警告|安装成功)$", timeout=2, required=False))
        app.click(460, 15)
        self.assertEqual(app.wait_exit(15), 1602 & 0xFF, "nothing installed (1602)")
        self.assertEqual(os.listdir(target), [])


class SignedManifestTest(WindowTestCase):
    """The installer built with a manifest key uses install.json only with the product team's
    signature over its exact bytes and an "Expires" date not past; otherwise a security box,
    the install button stays disabled, nothing is downloaded and nothing changes."""

    def serve(self, row, other_key):
        make_product()
        served = os.path.join(WORK, "served")
        manifest = os.path.join(served, "install.json")
        text = open(manifest, encoding="utf-8").read()
        today = datetime.datetime.now(datetime.timezone.utc).date()
        expires = (today + datetime.timedelta(days=-2 if row == "expired" else 30)).isoformat()
        if row != "no Expires":
            text = text.replace("{\n", '{\n"Expires": "%s",\n' % expires, 1)
        if row == "a file without size":
            text, changed = re.subn(
                r'("path": "docs\\\\说明书\.txt", "hash": "[0-9a-f]+"), "size": \d+', r"\1", text)
            self.assertEqual(changed, 1)
        with open(manifest, "w", encoding="utf-8") as f:
            f.write(text)
        key = {"signed with another key": other_key,
               "signed with the successor key": TEST_RELEASE_KEY_2}.get(row, TEST_RELEASE_KEY)
        # Signed whatever its "Expires": these rows show what the keyed installer refuses.
        signature = subprocess.run([RELEASE_TOOL, "sign", manifest, "--key", key,
                                    "--test-manifest"], capture_output=True, check=True).stdout
        if row == "one byte of the manifest changed":
            with open(manifest, "w", encoding="utf-8") as f:
                f.write(text.replace('"Vison": "1.0.0.6"', '"Vison": "1.0.0.7"'))
        if row != "no signature on the server":
            with open(manifest + ".sig", "wb") as f:
                f.write(b"" if row == "empty signature file" else signature)
        self.server = d.FileServer(served)
        self.addCleanup(self.server.stop)

    def test_only_a_signed_current_manifest_is_used(self):
        d.set_runtimes_present()
        keys = os.path.join(WORK, "keys")
        shutil.rmtree(keys, ignore_errors=True)
        os.makedirs(keys)
        other_key = os.path.join(keys, "other.pem")
        subprocess.run([RELEASE_TOOL, "keygen", other_key, os.path.join(keys, "other-public.pem")],
                       check=True, capture_output=True)
        target = d.install_dir_unix()
        uninstall = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VERezazi2025"
        refused = ["one byte of the manifest changed", "signed with another key",
                   "no signature on the server", "empty signature file", "expired",
                   "no Expires", "older than the installed version"]
        # The build carries two keys, as while a release key is rotated: either one may sign.
        for row in refused + ["signed and current", "signed with the successor key",
                              "a file without size"]:
            with self.subTest(row):
                shutil.rmtree(target, ignore_errors=True)
                d.reg_delete(uninstall)
                shutil.rmtree(os.path.dirname(protected_record_unix()), ignore_errors=True)
                if row == "older than the installed version":
                    # A replayed, validly signed 1.0.0.6 where 1.0.0.7 is installed; the user
                    # lowered their own "DisplayVersion", which the installer never reads.
                    set_installed_record(self, "1.0.0.7", windows_path(target) + "\\")
                    d.wine("reg", "add", uninstall, "/v", "DisplayVersion", "/t", "REG_SZ",
                           "/d", "1.0.0.1", "/f")
                self.serve(row, other_key)
                app = d.Installer(KEYED_EXE)
                self.addCleanup(app.kill)
                requested = lambda: [unquote(p) for _, _, p in self.server.log()]
                if row in refused:
                    d.answer_box("安全警告", timeout=30)
                    app.hover(240, 195)
                    self.assertFalse(d.close_to(app.pixel(240, 195), GREEN), "stays disabled")
                    app.click(240, 195)
                    d.answer_box("安全警告", timeout=10)  # a click says why again
                    self.assertTrue(any(p.startswith("/install.json.sig?") for p in requested())
                                    or row == "no signature on the server")
                    self.assertEqual([p for p in requested() if p.startswith("/1.0.0.6/")], [])
                    self.assertFalse(os.path.exists(target), "nothing installed")
                    record = d.wine("reg", "query", uninstall)
                    if row == "older than the installed version":
                        with open(os.path.join(protected_record_unix(),
                                               "install-record.txt")) as f:
                            self.assertIn("version=1.0.0.7", f.read())
                        shutil.rmtree(os.path.dirname(protected_record_unix()))
                    else:
                        self.assertNotIn("DisplayVersion", record)
                else:
                    self.wait_enabled(app)
                    app.click(240, 195)
                    d.answer_box("安装成功", timeout=90)
                    if row == "a file without size":
                        # A signed manifest bounds every download: that entry is not used.
                        self.assertFalse(os.path.exists(os.path.join(target, "docs", "说明书.txt")))
                        self.assertEqual([p for p in requested() if "docs/" in p], [])
                    else:
                        self.assertEqual(release_check(target), [])
                    self.assertIn("/install.json.sig?", " ".join(requested()))
                app.kill()
                self.server.stop()
                self.doCleanups()


class PublishTest(WindowTestCase):
    """A release manager's whole cycle with `tessaro-release publish`: its tree served as it is
    and installed by the keyed installer, then an update that drops a file and removes it
    ("Remove"), then an uninstall that leaves nothing."""

    def forget_product(self, target):
        UninstallTest.forget_product(self, target)

    def publish(self, source, version, out, *extra):
        done = subprocess.run([RELEASE_TOOL, "publish", source, "--version", version, "--key",
                               TEST_RELEASE_KEY, "--vsto", "[host][vision]/vstor_redist.exe",
                               "--out", out, *extra], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout

    def install(self, tree):
        self.server = d.FileServer(tree)
        self.addCleanup(self.server.stop)
        app = d.Installer(KEYED_EXE)
        self.addCleanup(app.kill)
        self.wait_enabled(app)
        app.click(240, 195)
        d.answer_box("安装成功", timeout=120)
        app.kill()
        self.server.stop()

    def test_published_release_and_update_install_and_uninstall(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        self.forget_product(target)
        make_product()
        source = os.path.join(WORK, "publish-source")
        shutil.rmtree(source, ignore_errors=True)
        shutil.copytree(os.path.join(WORK, "served", "1.0.0.6"), source)
        first, second = os.path.join(WORK, "publish-1"), os.path.join(WORK, "publish-2")
        for tree in (first, second):
            shutil.rmtree(tree, ignore_errors=True)
        self.publish(source, "1.0.0.6", first)
        self.install(first)
        self.assertTrue(os.path.exists(os.path.join(target, "docs", "说明书.txt")))
        os.remove(os.path.join(source, "docs", "说明书.txt"))
        out = self.publish(source, "1.0.0.7", second, "--previous",
                           os.path.join(first, "install.json"), "--remove-dropped")
        self.assertIn("dropped since 1.0.0.6: docs\\说明书.txt", out)
        self.assertIn("an update removes them", out)
        # A file of the user's beside it, never listed, stays.
        with open(os.path.join(target, "docs", "mine.txt"), "w") as f:
            f.write("mine")
        self.install(second)
        self.assertIn("1.0.0.7", d.wine("reg", "query", UNINSTALL_KEY, "/v", "DisplayVersion"))
        self.assertFalse(os.path.exists(os.path.join(target, "docs", "说明书.txt")),
                         "the update removed the file the release drops")
        self.assertTrue(os.path.exists(os.path.join(target, "docs", "mine.txt")))
        os.remove(os.path.join(target, "docs", "mine.txt"))
        done = UninstallTest.uninstall(self, "/S")
        self.assertEqual(done.wait(60), 0)
        time.sleep(4)
        self.assertEqual(product_traces(target), [])


def tree_bytes(top):
    """Every folder and file below top with its bytes: what must not change outside."""
    found = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs:
            found[os.path.relpath(os.path.join(folder, name), top) + "/"] = None
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                found[os.path.relpath(os.path.join(folder, name), top)] = f.read()
    return found


def make_outside(test, files):
    """A folder beside the user's application data folders that is not the product's, holding
    files ({relative path: bytes, or None for a folder}); removed after the test."""
    folder = os.path.join(os.path.dirname(os.path.dirname(d.install_dir_unix())), "outside")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for path, data in files.items():
        full = os.path.join(folder, path)
        os.makedirs(full if data is None else os.path.dirname(full), exist_ok=True)
        if data is not None:
            with open(full, "wb") as f:
                f.write(data)
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


class LinkTest(WindowTestCase):
    """The install directory is the user's: a link a user leaves in it (a Unix symlink in the
    prefix shows to Windows programs as a reparse point) makes the elevated installer write,
    move or delete nothing outside it. Each row: the folder the link points to is byte for byte
    unchanged afterwards, and the run says what it could not do."""

    def tearDown(self):
        # What a row leaves in the install directory (links Wine would only follow) is not the
        # next test's business.
        shutil.rmtree(d.install_dir_unix(), ignore_errors=True)

    def outside(self, files):
        return make_outside(self, files)

    def run_install(self, box):
        app = self.start(fresh=False)
        self.wait_enabled(app)
        app.click(240, 195)
        d.answer_box(box, timeout=120)
        return app

    def test_an_update_through_a_linked_subfolder_writes_nothing_there(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        self.install_and_close()
        outside = self.outside({"helper.dll": b"the other folder's helper", "keep.txt": b"keep"})
        before = tree_bytes(outside)
        lib = os.path.join(target, "x64", "lib")
        shutil.rmtree(lib)
        os.symlink(outside, lib)
        app = self.run_install("警告")  # the file behind the link counts as failed
        d.answer_box("安装成功", timeout=60)
        app.kill()
        self.assertEqual(tree_bytes(outside), before)
        self.assertTrue(os.path.islink(lib))

    def test_a_linked_staging_folder_is_neither_used_nor_emptied(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        outside = self.outside({"VERezazi2025.Word.vsto": b"a file of the other folder",
                                "sub/a.txt": b"a", "empty/": None})
        before = tree_bytes(outside)
        os.symlink(outside, os.path.join(target, ".tessaro-staging"))
        app = self.run_install("下载错误")  # nothing can be staged: every download fails
        app.kill()
        self.assertEqual(tree_bytes(outside), before)

    def test_a_linked_user_fonts_folder_gets_no_font(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        local = d.wine("cmd", "/c", "echo", "%LOCALAPPDATA%").strip().splitlines()[-1]
        fonts = d.captured(["winepath", "-u", local + r"\Microsoft\Windows\Fonts"]).decode().strip()
        aside = fonts + ".aside"
        if os.path.isdir(fonts) and not os.path.islink(fonts):
            shutil.rmtree(aside, ignore_errors=True)
            os.rename(fonts, aside)
            self.addCleanup(os.rename, aside, fonts)
        os.makedirs(os.path.dirname(fonts), exist_ok=True)
        outside = self.outside({"other.ttf": b"the other folder's font"})
        before = tree_bytes(outside)
        os.symlink(outside, fonts)
        self.addCleanup(os.remove, fonts)
        # The fonts step fails quietly (traced); the install completes.
        self.run_install("安装成功").kill()
        self.assertEqual(tree_bytes(outside), before)
        self.assertTrue(os.path.islink(fonts))

    def test_a_link_named_like_a_listed_font_is_not_copied(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        self.install_and_close()
        secret = self.outside({"secret.bin": b"a file only administrators may read"})
        before = tree_bytes(secret)
        font = os.path.join(target, "fonts", "TessaroSans.ttf")
        os.remove(font)
        os.symlink(os.path.join(secret, "secret.bin"), font)
        # Windows lists the link as one and refuses to replace it (that file fails: "警告");
        # Wine lists a file link as a plain file, and the download replaces the link itself.
        # Either way the fonts step that follows copies nothing through it.
        app = self.start(fresh=False)
        self.wait_enabled(app)
        app.click(240, 195)
        box = d.find_window("^(警告|安装成功)$", timeout=120)
        if d.run("xdotool", "getwindowname", box).strip() == "警告":
            d.answer_box("警告")
        d.answer_box("安装成功", timeout=60)
        app.kill()
        self.assertEqual(tree_bytes(secret), before)
        local = d.wine("cmd", "/c", "echo", "%LOCALAPPDATA%").strip().splitlines()[-1]
        fonts = d.captured(["winepath", "-u", local + r"\Microsoft\Windows\Fonts"]).decode().strip()
        for name in os.listdir(fonts):
            with open(os.path.join(fonts, name), "rb") as f:
                self.assertNotIn(b"only administrators", f.read(), name)

    def test_removing_a_leftover_staging_folder_never_follows_a_link_in_it(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        outside = self.outside({"files/" + str(i): b"x" for i in range(50)})
        outside_empty = os.path.join(outside, "empty")
        os.makedirs(outside_empty)
        before = tree_bytes(outside)
        staging = os.path.join(target, ".tessaro-staging")
        os.makedirs(os.path.join(staging, "real"))
        with open(os.path.join(staging, "real", "left.bin"), "wb") as f:
            f.write(b"left behind")
        os.symlink(os.path.join(outside, "files"), os.path.join(staging, "full"))
        os.symlink(outside_empty, os.path.join(staging, "empty"))
        app = self.start(fresh=False)
        self.wait_enabled(app)
        app.click(240, 195)
        # Windows removes the links themselves and installs; Wine would only follow them, so
        # they stay, the folder cannot be made new and nothing is staged.
        d.answer_box("(下载错误|安装成功)", timeout=120)
        app.kill()
        self.assertEqual(tree_bytes(outside), before)


class ReleaseScriptTest(WindowTestCase):
    """scripts/release as a release manager runs it: clear refusals before anything is built,
    then a stripped, manifest-keyed exe signed from a PKCS#12 file with a password, verified,
    and installing the signed demo product under Wine."""

    def release(self, *args):
        done = subprocess.run([os.path.join(ROOT, "scripts", "release"), *args],
                              capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr

    def test_release_builds_signs_and_installs(self):
        certs = os.path.join(BUILD, "certs")
        work = os.path.join(WORK, "release")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        pkcs12 = os.path.join(work, "codesign.p12")
        subprocess.run(["openssl", "pkcs12", "-export", "-in", os.path.join(certs, "codesign.pem"),
                        "-inkey", os.path.join(certs, "codesign.key"), "-out", pkcs12,
                        "-passout", "pass:richtig"], check=True)
        right, wrong = os.path.join(work, "right.txt"), os.path.join(work, "wrong.txt")
        for path, word in [(right, "richtig"), (wrong, "falsch")]:
            with open(path, "w") as f:
                f.write(word + "\n")
        out = os.path.join(work, "out")
        common = ["--website", "http://127.0.0.1:47801/site", "--out", out,
                  "--build-dir", os.path.join(BUILD, "release-build"), "--test-build"]
        help_run = self.release("--help")
        self.assertEqual(help_run[0], 0)
        self.assertIn("--build-dir DIR", help_run[1])
        for name, args, says in [
                ("server URL without /", ["--server", "http://127.0.0.1:47801"],
                 'must start with http:// or https:// and end with "/"'),
                ("http for users", ["--server", "http://127.0.0.1:47801/", "--website",
                                    "https://example.com"], "use https://, or --test-build"),
                ("no manifest key for users", ["--server", "https://example.com/", "--website",
                                               "https://example.com"], "needs --manifest-key"),
                ("a space", ["--server", "https://example.com/my files/"], "a URL with a space"),
                ("a query", ["--server", "https://example.com/get?f=/"], "a query or fragment"),
                ("missing certificate", ["--server", "http://127.0.0.1:47801/", "--cert",
                                         os.path.join(work, "none.pem"), "--key", pkcs12],
                 "no certificate file"),
                ("wrong password", ["--server", "http://127.0.0.1:47801/", "--pkcs12", pkcs12,
                                    "--password-file", wrong], "wrong password"),
                ("an option it does not know", ["--server", "http://127.0.0.1:47801/",
                                                "--manifest-kye", "k.pem"],
                 "unknown option --manifest-kye")]:
            with self.subTest(name):
                # Without --test-build where the row is about http://.
                code, _, err = self.release(
                    *args, *(common[:-1] if name == "http for users" else
                             ["--out", out] if name == "no manifest key for users" else common))
                self.assertEqual(code, 2, err)
                self.assertIn(says, err)
                self.assertFalse(os.path.exists(out), "refused before building")

        code, stdout, err = self.release(
            "--server", "http://127.0.0.1:47801/", *common, "--pkcs12", pkcs12,
            "--password-file", right, "--manifest-key",
            os.path.join(ROOT, "tests", "data", "keys", "release-test-public.pem"),
            "--ca-file", os.path.join(certs, "ca.pem"), "--crl-file",
            os.path.join(certs, "ca.crl.pem"))
        self.assertEqual(code, 0, err)
        self.assertIn("signed without --timestamp", err)
        self.assertIn("manifest key SHA-256 fingerprint: ", stdout)
        inspected = subprocess.run([RELEASE_TOOL, "inspect", os.path.join(out, "TessaroInstaller.exe")],
                                   capture_output=True, text=True)
        # A build for the loopback server over http is a test build, and inspect says so.
        self.assertEqual(inspected.returncode, 1, inspected.stderr)
        self.assertIn("warning: a test build (its file server is http://)", inspected.stdout)
        self.assertIn("file server: http://127.0.0.1:47801/\n", inspected.stdout)
        self.assertEqual(inspected.stdout.count("manifest key SHA-256 fingerprint: "), 1)
        for name in ("TessaroInstaller.exe", "Uninstall.exe"):
            built = os.path.join(out, name)
            data = open(built, "rb").read()
            self.assertIn("%s\nsize: %d bytes\nsha256: %s" % (
                built, len(data), hashlib.sha256(data).hexdigest()), stdout)
            verified = subprocess.run(["osslsigncode", "verify", "-in", built, "-CAfile",
                                       os.path.join(certs, "ca.pem"), "-CRLfile",
                                       os.path.join(certs, "ca.crl.pem")],
                                      capture_output=True, text=True)
            self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
            self.assertIn("Subject: /CN=codesign\n\t\tIssuer : /CN=Tessaro Test CA",
                          verified.stdout)
            symbols = subprocess.run(["i686-w64-mingw32-nm", built], capture_output=True,
                                     text=True, env=dict(os.environ, LC_ALL="C"))
            self.assertIn("no symbols", symbols.stderr, "stripped")
        exe = os.path.join(out, "TessaroInstaller.exe")

        d.set_runtimes_present()
        shutil.rmtree(d.install_dir_unix(), ignore_errors=True)
        d.reg_delete(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VERezazi2025")
        served = os.path.join(WORK, "served")
        subprocess.run([os.path.join(ROOT, "tools", "make-demo-product"), served, STUB,
                        "--vsto-stub", SIGNED_STUB, "--expires", "30", "--sign", TEST_RELEASE_KEY],
                       check=True, capture_output=True)
        self.server = d.FileServer(served)
        self.addCleanup(self.server.stop)
        app = d.Installer(exe)
        self.addCleanup(app.kill)
        self.wait_enabled(app)
        app.click(240, 195)
        d.answer_box("安装成功", timeout=90)
        self.assertEqual(release_check(d.install_dir_unix()), [])


UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VERezazi2025"
# What a whole install writes, each of which the uninstaller must remove.
PRODUCT_KEYS = ([r"%s\Software\%sMicrosoft\Office\%s\Addins\VERezazi2025.%s" % (root, node, app, tail)
                 for root in ("HKLM", "HKCU") for node in ("", "WOW6432Node\\")
                 for app, tail in (("Word", "Word"), ("Excel", "Excel"), ("PowerPoint", "PPT"))
                 if not (root == "HKCU" and node)] + [UNINSTALL_KEY])
# Written by Wine itself whatever program runs: its own settings and caches, the per-session
# folders of the shell, and the clock of the registry files.
WINE_NOISE = re.compile(r"|".join([
    r"^(system|user|userdef)\.reg \[Software\\\\Wine\\\\",
    # the display driver's date, rewritten at every start
    r"^system\.reg \[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\[^]]*\] \"DriverDateData\"",
]))


def prefix_snapshot():
    """The registry (keys and values, without Wine's timestamps) and every file of drive_c (size
    and digest) of the test prefix, with the wineserver stopped so that its files are current."""
    subprocess.run(["wineserver", "-k"])
    subprocess.run(["wineserver", "-w"])
    prefix = os.environ["WINEPREFIX"]
    entries = set()
    for name in ("system.reg", "user.reg", "userdef.reg"):
        key = None
        with open(os.path.join(prefix, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("["):
                    key = line[:line.index("]") + 1]
                    entries.add("%s %s" % (name, key))
                elif key and line and not line.startswith("#"):
                    entries.add("%s %s %s" % (name, key, line))
    drive = os.path.join(prefix, "drive_c")
    for top, dirs, files in os.walk(drive):
        for f in files:
            path = os.path.join(top, f)
            if os.path.islink(path):
                continue
            size = os.path.getsize(path)
            digest = ""
            if size < (4 << 20):
                with open(path, "rb") as f:
                    digest = hashlib.sha1(f.read()).hexdigest()
            entries.add("file %s %d %s" % (os.path.relpath(path, drive), size, digest))
        for sub in dirs:
            entries.add("file %s/" % os.path.relpath(os.path.join(top, sub), drive))
    d.ensure_wineserver()
    return entries


def changes(before, after):
    """What differs, Wine's own changes left out: '+ added' and '- removed' lines."""
    return sorted(["+ " + e for e in after - before if not WINE_NOISE.search(e)] +
                  ["- " + e for e in before - after if not WINE_NOISE.search(e)])


def desktop_entries():
    """The .desktop files in the host user's menus and desktop and in the test prefix: where
    Wine's menu builder would turn the installer's shortcuts into host entries."""
    home = os.path.expanduser("~")
    found = set()
    for top in (os.path.join(home, ".local", "share"), os.path.join(home, "Desktop"),
                os.environ["WINEPREFIX"]):
        for folder, _, files in os.walk(top):
            found.update(os.path.join(folder, f) for f in files if f.endswith(".desktop"))
    return found


def start_dummy_word(test):
    """A dummy WINWORD.EXE that runs until it is ended (its exit code then is the ender's)."""
    word_dir = os.path.join(WORK, "office")
    os.makedirs(word_dir, exist_ok=True)
    word = os.path.join(word_dir, "WINWORD.EXE")
    shutil.copy(os.path.join(BUILD, "tests", "win", "idle_helper.exe"), word)
    office = subprocess.Popen(["wine", word], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    test.addCleanup(lambda: office.poll() is None and office.kill())
    time.sleep(2)
    return office


def uninstaller_running(where=""):
    """Whether a Wine process runs an Uninstall.exe (from the Windows folder where, when given)
    now (Wine shows a process's Windows command line as its own); the cmd.exe that starts or
    deletes one does not count."""
    wanted = (where.lower().rstrip("\\") + "\\uninstall.exe") if where else "uninstall.exe"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("utf-8", "replace").lower()
        except OSError:
            continue
        if wanted in line and "cmd" not in line:
            return True
    return False


def protected_record_unix():
    """The folder only administrators can change, where the install keeps its record."""
    return os.path.join(d.program_files_unix(), "Veldan", "VERezazi2025")


def set_installed_record(test, version, location):
    """An installation of version at location as the installer keeps it: the record only
    administrators can change, and the user's entry; both removed after the test."""
    folder = protected_record_unix()
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "install-record.txt"), "w", newline="\r\n") as f:
        f.write("Tessaro install record 1\nlocation=%s\nversion=%s\n" % (location, version))
    test.addCleanup(shutil.rmtree, os.path.dirname(folder), True)
    d.wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", version, "/f")
    d.wine("reg", "add", UNINSTALL_KEY, "/v", "InstallLocation", "/d", location, "/f")
    test.addCleanup(d.reg_delete, UNINSTALL_KEY)


uninstall_command = d.uninstall_command


def windows_path(unix):
    return d.captured(["winepath", "-w", unix]).decode().strip()


def product_traces(target):
    """Whatever of the product is still on the machine."""
    traces = [k for k in PRODUCT_KEYS if "HKEY_" in d.wine("reg", "query", k)]
    for wps in ("WPS", "ET", "WPP"):
        if "VERezazi2025" in d.wine("reg", "query", r"HKCU\Software\Kingsoft\Office\%s\AddinsWL" % wps):
            traces.append(wps)
    if "TessaroSans" in d.wine("reg", "query", r"HKCU\Software\Microsoft\Windows NT\CurrentVersion\Fonts"):
        traces.append("font value")
    # target is <profile>/AppData/Roaming/Veldan/VERezazi2025: links and font copies are below
    # the profile too.
    user_profile = target
    for _ in range(4):
        user_profile = os.path.dirname(user_profile)
    for top, _, files in os.walk(user_profile):
        traces += [os.path.join(top, f) for f in files
                   if f in ("Tessaro说明书.lnk", "TessaroSans.ttf") or top.startswith(target)]
    return traces


class UninstallTest(WindowTestCase):
    """Uninstall.exe as the uninstall record names it: everything the install wrote goes, nothing
    else changes, a file of the user's stays, Office is asked about, and a second run on a clean
    machine changes nothing."""

    def uninstall(self, *args, exe=None):
        record = d.wine("reg", "query", UNINSTALL_KEY)
        command = exe or uninstall_command(record)
        return subprocess.Popen(["wine", command, *args], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def forget_product(self, target):
        """Whatever earlier tests left of the product, removed by hand, with the parent keys
        that only the product's keys kept (as the uninstaller removes them)."""
        keys = PRODUCT_KEYS + [r"%s\Software\%sKingsoft\Office\%s\AddinsWL" % (root, node, wps)
                               for root in ("HKLM", "HKCU") for node in ("", "WOW6432Node\\")
                               for wps in ("WPS", "ET", "WPP") if not (root == "HKCU" and node)]
        for key in keys:
            d.reg_delete(key)
        for key in keys:
            parent = key.rsplit("\\", 1)[0]
            while parent.count("\\") > 1:  # never Software itself
                listed = [line for line in d.wine("reg", "query", parent).splitlines()
                          if line.strip()]
                # An empty key lists nothing, or only its own name (Wine 8: nothing).
                if listed and (len(listed) != 1 or not listed[0].startswith("HKEY_")):
                    break  # missing, or holding something else
                d.reg_delete(parent)
                parent = parent.rsplit("\\", 1)[0]
        d.wine("reg", "delete", r"HKCU\Software\Microsoft\Windows NT\CurrentVersion\Fonts", "/v",
               "TessaroSans (TrueType)", "/f")
        shutil.rmtree(os.path.dirname(target), ignore_errors=True)
        shutil.rmtree(os.path.dirname(protected_record_unix()), ignore_errors=True)
        for path in product_traces(target):
            if os.path.isfile(path):
                os.remove(path)

    def test_install_then_uninstall_leaves_the_machine_as_it_was(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        self.forget_product(target)
        self.assertEqual(product_traces(target), [])
        before = prefix_snapshot()
        entries_before = desktop_entries()

        self.install_and_close()
        self.assertGreater(len(product_traces(target)), 10)
        self.assertEqual(desktop_entries() - entries_before, set(),
                         "the shortcuts became host menu entries")
        done = self.uninstall("/S")
        self.assertEqual(done.wait(60), 0)
        time.sleep(4)  # the moved uninstaller is deleted two seconds after it has exited
        self.assertEqual(product_traces(target), [])
        after = prefix_snapshot()
        self.maxDiff = None
        self.assertEqual(changes(before, after), [])

        # Once more on the clean machine, from a copy: exit 0 and nothing changes.
        spare = os.path.join(WORK, "spare-uninstaller")
        os.makedirs(spare, exist_ok=True)
        shutil.copy(UNINSTALLER, os.path.join(spare, "Uninstall.exe"))
        again = self.uninstall("/S", exe=os.path.join(spare, "Uninstall.exe"))
        self.assertEqual(again.wait(60), 0)
        self.assertEqual(changes(after, prefix_snapshot()), [])
        print("\nuninstall: %d registry and file entries compared" % len(after), file=sys.stderr)

    def test_confirmed_uninstall_keeps_a_users_file_and_closes_office(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        self.forget_product(target)
        before = prefix_snapshot()
        self.install_and_close()
        note = os.path.join(target, "我的笔记.txt")
        with open(note, "w", encoding="utf-8") as f:
            f.write("mine\n")
        office = start_dummy_word(self)

        run = self.uninstall()
        box = d.find_window("^卸载 Tessaro$", timeout=30)
        d.screenshot(os.path.join(ARTEFACTS, "uninstall-1-confirm.png"))
        # A screen reader listens to the progress window from its first moment.
        reader = start_probe("waitbox:卸载 Tessaro:60000", "tree", title="Tessaro 卸载程序")
        time.sleep(3)
        d.press_key(box, "Return")  # 是(Y), the default button
        box = d.find_window("^重要提示$", timeout=30)  # Office is running: the installer's question
        d.press_key(box, "Return")  # 确定
        self.assertEqual(office.wait(15), 0, "the dummy Word was closed")
        d.find_window("^卸载 Tessaro$", timeout=60)  # the final box names the kept file
        time.sleep(0.5)
        d.screenshot(os.path.join(ARTEFACTS, "uninstall-2-done.png"))
        heard = probe_report(reader)
        tree = heard["results"][1]
        self.assertEqual([(p["name"], p["role"]) for p in tree["parts"]],
                         [("正在删除卸载信息...", ROLE_STATICTEXT), ("卸载进度", ROLE_PROGRESSBAR)])
        self.assertEqual(tree["parts"][1]["value"], "100%")
        kinds = [e["event"] for e in heard["events"]]
        self.assertIn("name", kinds, "each step is announced")
        self.assertEqual([e["value"] for e in heard["events"] if e["event"] == "value"][-1],
                         "100%")
        d.answer_box("卸载 Tessaro")
        self.assertEqual(run.wait(30), 0)
        time.sleep(4)
        self.assertEqual(product_traces(target), [note])
        self.assertEqual(open(note, encoding="utf-8").read(), "mine\n")
        # Nothing else changed: only the user's file, and the folders that hold it.
        kept = os.path.relpath(os.path.realpath(target),
                               os.path.realpath(os.path.join(os.environ["WINEPREFIX"], "drive_c")))
        self.maxDiff = None
        self.assertEqual(changes(before, prefix_snapshot()),
                         sorted(["+ file %s/" % os.path.dirname(kept), "+ file %s/" % kept,
                                 "+ file %s/我的笔记.txt 5 %s" % (
                                     kept, hashlib.sha1(b"mine\n").hexdigest())]))

    def test_the_install_directorys_own_uninstaller_goes_after_it_exits(self):
        """Run in place, the uninstaller cannot delete its own file; a helper started from a
        copy only administrators can change deletes it by handle once it has exited. The
        temporary folder is never used."""
        d.set_runtimes_present()
        target = d.install_dir_unix()
        self.forget_product(target)
        self.install_and_close()
        temp = os.path.join(WORK, "user-temp")
        shutil.rmtree(temp, ignore_errors=True)
        os.makedirs(temp)
        program = os.path.join(target, "Uninstall.exe")
        windows_temp = windows_path(temp)
        run = subprocess.Popen(["wine", "cmd", "/c", "set TEMP=%s&& set TMP=%s&& %s /S" % (
            windows_temp, windows_temp, windows_path(program))],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The order of events, whatever the machine's load: sampled until the file is gone, it
        # is never gone while the uninstaller runs, and nothing ever reaches the temporary
        # folder.
        in_place = windows_path(target)
        samples = []
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            running = uninstaller_running(in_place)
            samples.append((running, os.path.exists(program), os.listdir(temp)))
            if run.poll() is not None and not running and not samples[-1][1]:
                break
            time.sleep(0.02)
        self.assertEqual(run.wait(60), 0)
        self.assertIn((True, True, []), samples, "the uninstaller was seen running in place")
        self.assertNotIn(False, [exists for running, exists, _ in samples if running],
                         "deleted while it ran")
        self.assertEqual([listed for _, _, listed in samples if listed], [])
        time.sleep(4)  # the helper's own copy goes two seconds after it has exited
        self.assertEqual(product_traces(target), [])
        self.assertFalse(os.path.exists(os.path.dirname(protected_record_unix())))

    def test_a_file_in_use_fails_the_uninstall_and_a_later_run_finishes(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        self.forget_product(target)
        self.install_and_close()
        program = os.path.join(target, "ZEVoduruStart.pptx")
        holder = subprocess.Popen(["wine", os.path.join(BUILD, "tests", "win", "idle_helper.exe"),
                                   "Z:" + program.replace("/", "\\")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: holder.poll() is None and holder.kill())
        time.sleep(2)
        self.assertEqual(self.uninstall("/S").wait(60), 1)
        time.sleep(4)
        # The file in use stays, and with it what lets the user finish later: the records, the
        # uninstaller the uninstall entry names and the list of the product's files.
        self.assertTrue(os.path.exists(program))
        self.assertIn("DisplayVersion", d.wine("reg", "query", UNINSTALL_KEY))
        for kept in (os.path.join(protected_record_unix(), "Uninstall.exe"),
                     os.path.join(protected_record_unix(), "install-record.txt"),
                     os.path.join(target, ".tessaro-installed.json")):
            self.assertTrue(os.path.exists(kept), kept)
        holder.kill()
        holder.wait()
        time.sleep(1)
        self.assertEqual(self.uninstall("/S").wait(60), 0)
        time.sleep(4)
        self.assertEqual(product_traces(target), [])


class UninstallRecordTest(WindowTestCase):
    """The uninstaller works in the user's folder as administrator: it removes only names of the
    product's lists, through no link, and the program "Programs and Features" runs is the copy
    only administrators can change. Each row: nothing outside the install directory and the
    protected record changes."""
    uninstall = UninstallTest.uninstall
    forget_product = UninstallTest.forget_product

    def tearDown(self):
        # Links a row leaves in the install directory are not the next test's business.
        shutil.rmtree(os.path.dirname(d.install_dir_unix()), ignore_errors=True)

    def outside(self, files):
        return make_outside(self, files)

    def installed(self):
        d.set_runtimes_present()
        target = d.install_dir_unix()
        self.forget_product(target)
        self.install_and_close()
        return target

    def test_links_in_the_install_directory_are_never_followed(self):
        rows = [
            # (name, product folder made a link, the outside folder's files: under the names the
            # product lists there, a read-only one too; None for a folder)
            ("fonts linked", "fonts", {"TessaroSans.ttf": b"another font", "other.ttf": b"x"}),
            ("a listed file's folder linked", "x64/lib", {"helper.dll": b"read-only elsewhere"}),
            ("an empty folder linked", "docs", {}),
        ]
        for name, folder, files in rows:
            with self.subTest(name):
                target = self.installed()
                outside = self.outside(files)
                for f in files:
                    os.chmod(os.path.join(outside, f), 0o444)
                before = tree_bytes(outside)
                shutil.rmtree(os.path.join(target, folder))
                os.symlink(outside, os.path.join(target, folder))
                self.assertEqual(self.uninstall("/S").wait(60), 0)
                time.sleep(4)
                self.assertTrue(os.path.isdir(outside))
                self.assertEqual(tree_bytes(outside), before)

    def test_an_install_directory_re_pointed_elsewhere_is_not_worked_in(self):
        # Another user who may write the install directory's parent puts a link to another
        # folder in its place, with the product's names in it: the record's identity of the
        # directory no longer matches, so nothing there is deleted and the records stay.
        target = self.installed()
        outside = self.outside({"Uninstall.exe": b"another program's", "logo.ico": b"its icon",
                                "x64/lib/helper.dll": b"its library"})
        before = tree_bytes(outside)
        aside = target + ".aside"
        os.rename(target, aside)
        self.addCleanup(shutil.rmtree, aside, True)
        os.symlink(outside, target)
        self.assertEqual(self.uninstall("/S").wait(60), 1)
        time.sleep(4)
        self.assertEqual(tree_bytes(outside), before)
        self.assertTrue(os.path.exists(os.path.join(protected_record_unix(), "install-record.txt")))
        os.remove(target)
        os.rename(aside, target)
        self.assertEqual(self.uninstall("/S").wait(60), 0, "the directory back, it goes")
        time.sleep(4)
        self.assertEqual(product_traces(target), [])

    def test_a_file_only_an_earlier_release_listed_is_removed(self):
        target = self.installed()
        self.assertTrue(os.path.exists(os.path.join(target, "docs", "说明书.txt")))
        # The next release no longer lists it; an update leaves it where it is.
        make_product()
        manifest = os.path.join(WORK, "served", "install.json")
        with open(manifest, encoding="utf-8") as f:
            text = json.load(f)
        text["Files"] = [e for e in text["Files"] if e["path"] != "docs/说明书.txt"]
        with open(manifest, "w", encoding="utf-8") as f:
            json.dump(text, f, ensure_ascii=False)
        self.install_and_close(fresh=False, make=False)
        self.assertTrue(os.path.exists(os.path.join(target, "docs", "说明书.txt")))
        self.assertEqual(self.uninstall("/S").wait(60), 0)
        time.sleep(4)
        self.assertEqual(product_traces(target), [])

    def test_programs_and_features_runs_the_copy_only_administrators_can_change(self):
        target = self.installed()
        record = d.wine("reg", "query", UNINSTALL_KEY)
        command = uninstall_command(record)
        protected = protected_record_unix()
        self.assertEqual(command.lower(), (windows_path(protected) + "\\Uninstall.exe").lower())
        with open(os.path.join(protected, "Uninstall.exe"), "rb") as f, open(UNINSTALLER, "rb") as g:
            self.assertEqual(f.read(), g.read())
        # A user replaces the install directory's uninstaller (and points the user's own record
        # elsewhere): the program the record names is still the product's, and it removes the
        # installation the protected record names.
        planted = os.path.join(target, "Uninstall.exe")
        shutil.copy(STUB, planted)
        elsewhere = self.outside({"Uninstall.exe": b"x", ".tessaro-installed.json": b"{}"})
        d.wine("reg", "add", UNINSTALL_KEY, "/v", "InstallLocation", "/t", "REG_SZ", "/d",
               windows_path(elsewhere) + "\\", "/f")
        before = tree_bytes(elsewhere)
        self.assertEqual(self.uninstall("/S").wait(60), 0)
        time.sleep(4)
        self.assertFalse(os.path.exists(planted + ".log"), "the planted program ran")
        self.assertEqual(product_traces(target), [])
        self.assertEqual(tree_bytes(elsewhere), before)
        self.assertFalse(os.path.exists(os.path.dirname(protected)))


def visible_installer_windows():
    """Mapped windows of any TessaroInstaller.exe process (Wine names a window's X class after
    its program): the window, and every message box it shows."""
    return d.run("xdotool", "search", "--onlyvisible", "--class", "tessaroinstaller",
                 check=False).split()


def product_state(snapshot):
    """What an install wrote, as names: files without their bytes (a link records its target's
    times), registry keys and values as they are."""
    return sorted(re.sub(r"^([+-] file .*) \d+ [0-9a-f]*$", r"\1", e) for e in snapshot)


class UnattendedTest(WindowTestCase):
    """TessaroInstaller.exe as a deployment tool starts it: switches, no window, a log and an
    exit code."""
    forget_product = UninstallTest.forget_product

    def setUp(self):
        d.set_runtimes_present()
        self.target = d.install_dir_unix()
        self.forget_product(self.target)
        self.log = os.path.join(WORK, "unattended.log")

    def run_installer(self, *switches, served=True, watch=True, env=None, log=None):
        """Runs the installer with switches and /LOG= (self.log, or log) to its end; returns
        (exit code, log lines). With watch, fails when any window of the installer is ever
        shown."""
        log = log or self.log
        if served:
            if not os.path.exists(os.path.join(WORK, "served", "install.json")):
                make_product()
            self.server = d.FileServer(os.path.join(WORK, "served"))
            self.addCleanup(self.server.stop)
        if os.path.exists(log):
            os.remove(log)
        d.ensure_wineserver()
        # As a deployment tool starts it, from a Windows batch file: "wine" itself gives only
        # the low 8 bits of an exit code (1618 would read 82). "/D=" stays last: its path runs
        # to the end of the line.
        args = ([a for a in switches if not a.startswith("/D=")] +
                ["/LOG=" + windows_path(log)] + [a for a in switches if a.startswith("/D=")])
        batch = os.path.join(WORK, "deploy.cmd")
        with open(batch, "w", encoding="ascii", newline="\r\n") as f:
            f.write('@echo off\nstart "" /wait "%s" %s\necho EXITCODE=%%errorlevel%%\n' % (
                windows_path(EXE), " ".join(args)))
        run = subprocess.Popen(["wine", "cmd", "/c", windows_path(batch)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, **(env or {})))
        self.addCleanup(lambda: run.poll() is None and run.kill())
        deadline = time.monotonic() + 240
        while run.poll() is None and time.monotonic() < deadline:
            if watch:
                self.assertEqual(visible_installer_windows(), [], "a window was shown")
            time.sleep(0.1)
        output = run.communicate(timeout=5)[0].decode("ascii", "replace")
        code = int(re.search(r"EXITCODE=(-?\d+)", output).group(1))
        if served:
            self.server.stop()
        with open(log, encoding="utf-8-sig") as f:
            lines = f.read().splitlines()
        return code, lines

    def assert_logged(self, lines, *texts):
        for text in texts:
            self.assertTrue(any(text in line for line in lines), "%r not in the log:\n%s" % (
                text, "\n".join(lines)))

    def test_silent_install_writes_what_a_clicked_one_writes(self):
        make_product()
        before = prefix_snapshot()
        self.install_and_close()
        clicked = product_state(changes(before, prefix_snapshot()))
        self.forget_product(self.target)
        self.assertEqual(changes(before, prefix_snapshot()), [])

        code, lines = self.run_installer("/S")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertEqual(product_state(changes(before, prefix_snapshot())), clicked)
        # The log: the command line, every status text, the boxes a window run shows, the code.
        self.assert_logged(lines, "[开始 START] ", "/S", "[状态 STATUS] 正在检查文件完整性...", "[状态 STATUS] 安装完成！",
                           "[提示框 BOX] 安装成功", "[退出代码 EXIT] 0")
        # A second run after a new release updates.
        served = os.path.join(WORK, "served")
        shutil.copytree(os.path.join(served, "1.0.0.6"), os.path.join(served, "1.0.0.7"))
        with open(os.path.join(served, "install.json"), encoding="utf-8") as f:
            text = f.read().replace('"Vison": "1.0.0.6"', '"Vison": "1.0.0.7"')
        with open(os.path.join(served, "install.json"), "w", encoding="utf-8") as f:
            f.write(text)
        code, lines = self.run_installer("/s")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertIn("1.0.0.7", d.wine("reg", "query", UNINSTALL_KEY, "/v", "DisplayVersion"))

    def test_into_a_chosen_folder(self):
        apps = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Apps")
        shutil.rmtree(apps, ignore_errors=True)
        self.addCleanup(shutil.rmtree, apps, True)
        make_product()
        code, lines = self.run_installer("/S", r"/D=C:\Apps")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertTrue(os.path.exists(os.path.join(apps, "VERezazi2025", "x64", "lib", "helper.dll")))
        self.assertIn(r"C:\Apps\VERezazi2025", d.wine("reg", "query", UNINSTALL_KEY, "/v",
                                                         "InstallLocation"))
        self.forget_product(self.target)
        shutil.rmtree(apps, ignore_errors=True)
        # A path with a space is refused as the folder chooser refuses it: nothing happens.
        before = prefix_snapshot()
        code, lines = self.run_installer("/S", r"/D=C:\My Apps")
        self.assertEqual(code, 4)
        self.assert_logged(lines, "安装路径不能包含空格", "[退出代码 EXIT] 4")
        self.assertEqual(changes(before, prefix_snapshot()), [])

    def test_what_keeps_it_from_installing_changes_nothing(self):
        make_product()
        before = prefix_snapshot()
        # The server unreachable.
        code, lines = self.run_installer("/S", served=False)
        self.assertEqual(code, 2)
        self.assert_logged(lines, "[提示框 BOX] 网络错误", "[退出代码 EXIT] 2")
        # Office running, without /CLOSEAPPS.
        office = start_dummy_word(self)
        code, lines = self.run_installer("/S")
        self.assertEqual(code, 3)
        self.assert_logged(lines, "[进程 PROCESS] WINWORD.EXE (pid ", "[提示框 BOX] 重要提示",
                           "[退出代码 EXIT] 3")
        self.assertIsNone(office.poll(), "Word was left running")
        # A switch it does not know.
        self.assertEqual(self.run_installer("/S", "/reboot", served=False)[0], 87)
        self.assertEqual(changes(before, prefix_snapshot()), [])  # (ends Word, like every process)
        # A second installer while one runs.
        server = d.FileServer(os.path.join(WORK, "served"))
        self.addCleanup(server.stop)
        window = d.Installer(EXE)
        self.addCleanup(window.kill)
        self.wait_enabled(window)
        code, lines = self.run_installer("/S", served=False, watch=False)
        self.assertEqual(code, 1618)
        self.assert_logged(lines, "已在运行")
        window.kill()
        server.stop()
        # With /CLOSEAPPS Office is closed as the answer "是" closes it, and it installs.
        office = start_dummy_word(self)
        code, lines = self.run_installer("/S", "/CLOSEAPPS")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assert_logged(lines, "[提示框 BOX] 重要提示", "[提示框 BOX] 安装成功")
        self.assertEqual(office.wait(15), 0, "the dummy Word was closed")

    def test_nothing_the_user_controls_steers_the_run(self):
        """What the user's own values and names may not steer: each row leaves the machine
        outside the install directory byte for byte as it was, and the run says what it did."""
        make_product()
        program_data = d.captured(["winepath", "-u", d.wine(
            "cmd", "/c", "echo", "%ProgramData%").strip().splitlines()[-1]]).decode().strip()
        # The user's own entry names ProgramData, with a manifest copy of their own there that
        # lists another program's file: neither is used, nothing there changes.
        other = os.path.join(program_data, "OtherVendor")
        os.makedirs(other, exist_ok=True)
        self.addCleanup(shutil.rmtree, other, True)
        with open(os.path.join(other, "settings.ini"), "wb") as f:
            f.write(b"another program's file")
        with open(os.path.join(program_data, ".tessaro-installed.json.new"), "w") as f:
            f.write('{"Files":[{"url":"x","path":"OtherVendor/settings.ini"}]}')
        self.addCleanup(os.remove, os.path.join(program_data, ".tessaro-installed.json.new"))
        before = tree_bytes(program_data)
        d.wine("reg", "add", UNINSTALL_KEY, "/v", "InstallLocation", "/d", "C:\\ProgramData\\",
               "/f")
        d.wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "1.0.0.6", "/f")
        code, lines = self.run_installer("/S")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertEqual(tree_bytes(program_data), before)
        self.assertTrue(os.path.exists(os.path.join(self.target, "x64", "lib", "helper.dll")))
        with open(os.path.join(protected_record_unix(), "install-record.txt")) as f:
            self.assertIn("location=" + windows_path(self.target) + "\\", f.read())
        self.assertEqual(self.uninstall_quietly(), 0)
        self.assertEqual(tree_bytes(program_data), before)
        # A shared folder chosen with /D= is refused with the directory's code.
        code, lines = self.run_installer("/S", r"/D=C:\ProgramData")
        self.assertEqual(code, 4, "\n".join(lines))
        self.assertEqual(tree_bytes(program_data), before)

    def test_a_name_made_first_where_protected_data_lives_fails_closed(self):
        make_product()
        veldan = os.path.join(d.program_files_unix(), "Veldan")
        shutil.rmtree(veldan, ignore_errors=True)
        outside = make_outside(self, {"keep.txt": b"keep"})
        before = tree_bytes(outside)
        for made in ("a file", "a link"):
            with self.subTest(made):
                if made == "a file":
                    with open(veldan, "wb") as f:
                        f.write(b"made by a user")
                else:
                    os.symlink(outside, veldan)
                code, lines = self.run_installer("/S")
                self.assertEqual(code, 6, "\n".join(lines))
                self.assert_logged(lines, "[提示框 BOX] 安装错误", "[退出代码 EXIT] 6")
                self.assertNotIn("UninstallString", d.wine("reg", "query", UNINSTALL_KEY))
                self.assertEqual(tree_bytes(outside), before)
                os.remove(veldan)
        # Once the name is free, the same run installs.
        code, lines = self.run_installer("/S")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertEqual(self.uninstall_quietly(), 0)

    def test_a_log_path_somebody_else_placed_is_refused(self):
        outside = make_outside(self, {"victim.txt": b"another file's bytes"})
        before = tree_bytes(outside)
        folder = os.path.join(WORK, "logs")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        linked = os.path.join(folder, "linked.log")
        os.symlink(os.path.join(outside, "victim.txt"), linked)
        hard = os.path.join(folder, "hard.log")
        os.link(os.path.join(outside, "victim.txt"), hard)
        for path, reason in ((linked, "链接"), (hard, "硬链接")):
            with self.subTest(reason):
                code = self.run_logged_to(path)
                self.assertEqual(code, 87)
                self.assertEqual(tree_bytes(outside), before)
        # A missing folder is made (a deployment tool's log folder often is not there yet); a
        # link on the way to it is not followed.
        self.assertEqual(self.run_logged_to(os.path.join(folder, "missing", "x.log"), "/S", "/bogus"),
                         87)
        self.assertTrue(os.path.isfile(os.path.join(folder, "missing", "x.log")))
        os.symlink(outside, os.path.join(folder, "via-link"))
        self.assertEqual(self.run_logged_to(os.path.join(folder, "via-link", "new", "x.log")), 87)
        self.assertFalse(os.path.exists(os.path.join(outside, "new")), "nothing made through it")
        # A missing log is made new (this run ends at once: a switch it does not know).
        self.assertEqual(self.run_logged_to(os.path.join(folder, "new.log"), "/S", "/bogus"), 87)
        with open(os.path.join(folder, "new.log"), encoding="utf-8-sig") as f:
            self.assertIn("/bogus", f.read())

    def run_logged_to(self, log, *switches):
        """The installer with /LOG=log (a Unix path) and switches (no server, "/S" unless
        given); returns its exit code."""
        batch = os.path.join(WORK, "deploy-log.cmd")
        with open(batch, "w", encoding="ascii", newline="\r\n") as f:
            f.write('@echo off\nstart "" /wait "%s" %s "/LOG=%s"\necho EXITCODE=%%errorlevel%%\n' % (
                windows_path(EXE), " ".join(switches or ("/S",)), windows_path(log)))
        d.ensure_wineserver()
        output = subprocess.run(["wine", "cmd", "/c", windows_path(batch)], capture_output=True,
                                timeout=120).stdout.decode("ascii", "replace")
        return int(re.search(r"EXITCODE=(-?\d+)", output).group(1))

    def uninstall_quietly(self):
        record = d.wine("reg", "query", UNINSTALL_KEY)
        run = subprocess.run(["wine", uninstall_command(record), "/S"], capture_output=True,
                             timeout=120)
        time.sleep(4)
        return run.returncode

    def test_as_deployment_tools_run_it(self):
        apps = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Apps")
        apps2 = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Apps2")
        logs = os.path.join(WORK, "new-logs")
        for folder in (apps, apps2, logs):
            shutil.rmtree(folder, ignore_errors=True)
            self.addCleanup(shutil.rmtree, folder, True)
        make_product()
        # Other installers' silent switches, "/norestart", a "/D=" with a trailing backslash
        # and a log in a folder that does not exist yet.
        log = os.path.join(logs, "deep", "install.log")
        code, lines = self.run_installer("-S", "/norestart", "/D=C:\\Apps\\", log=log)
        self.assertEqual(code, 0, "\n".join(lines))
        self.assert_logged(lines, "[环境 CONTEXT] account=", " mode=silent",
                           "[安装 INSTALL] version=1.0.0.6 dir=C:\\Apps\\VERezazi2025\\ installed=-")
        query = d.wine("reg", "query", UNINSTALL_KEY)
        self.assertIn("C:\\Apps\\VERezazi2025\\", query)
        self.assertNotIn(r"\\VERezazi2025", query, "no doubled backslash")
        self.assertIn(r'QuietUninstallString    REG_SZ    "', query)
        self.assertIn("NoModify", query)
        # Another folder while it is installed: refused, nothing made there.
        code, lines = self.run_installer("/VERYSILENT", r"/D=C:/Apps2")
        self.assertEqual(code, 4, "\n".join(lines))
        self.assert_logged(lines, "Tessaro 已安装在 C:\\Apps\\VERezazi2025\\")
        self.assertFalse(os.path.exists(os.path.join(apps2, "VERezazi2025")))
        # The uninstaller with the same switches and a log.
        uninstall_log = os.path.join(logs, "uninstall.log")
        record = d.wine("reg", "query", UNINSTALL_KEY)
        run = subprocess.run(["wine", uninstall_command(record), "/quiet",
                              "/LOG=" + windows_path(uninstall_log)], capture_output=True,
                             timeout=120)
        self.assertEqual(run.returncode, 0)
        time.sleep(4)
        with open(uninstall_log, encoding="utf-8-sig") as f:
            text = f.read()
        for expected in ("[环境 CONTEXT] account=", "[状态 STATUS] 正在删除文件...",
                         "[退出代码 EXIT] 0"):
            self.assertIn(expected, text)
        self.assertFalse(os.path.exists(os.path.join(apps, "VERezazi2025", "ZEVoduru.exe")))
        self.assertNotIn("VERezazi2025", d.wine("reg", "query", UNINSTALL_KEY.rsplit("\\", 1)[0]))

    def test_a_runtime_asking_for_a_restart_gives_3010(self):
        d.set_runtimes_missing()
        # The stand-in .NET installer answers 3010 (installed, restart needed).
        os.makedirs(self.target)
        with open(os.path.join(self.target, "ndp48-web.exe.code"), "w") as f:
            f.write("3010")
        make_product()
        code, lines = self.run_installer(
            "/S", env={"TESSARO_FAKE_INSTALLER_HOME": windows_path(self.target)})
        self.assertEqual(code, 3010, "\n".join(lines))
        self.assert_logged(lines, "[重启 RESTART] ndp48-web.exe asks for a restart (3010)",
                           "[退出代码 EXIT] 3010")

    def test_usage_box(self):
        run = subprocess.Popen(["wine", EXE, "/?"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: run.poll() is None and run.kill())
        box = d.find_window("^Tessaro 安装程序$", timeout=30)
        # The check for windows above can fail: it sees this box.
        self.assertIn(box, visible_installer_windows())
        d.screenshot(os.path.join(ARTEFACTS, "usage.png"))
        d.answer_box("Tessaro 安装程序")
        self.assertEqual(run.wait(15), 0)


# Loaded from KnownDLLs on every supported Windows: no file beside a program can stand in.
KNOWN_DLLS = {"kernel32", "user32", "gdi32", "advapi32", "msvcrt", "ole32", "oleaut32",
              "shell32", "shlwapi", "comdlg32", "imm32", "rpcrt4", "sechost", "ws2_32",
              "setupapi", "psapi", "normaliz", "nsi", "wldap32", "imagehlp", "msctf", "clbcatq",
              "difxapi", "ntdll", "kernelbase"}
# Wine resolves its own system DLLs' dependencies (msvcrt on ucrtbase, gdi32 on zlib1, user32 on
# version, ole32 on combase, shlwapi on shcore; win32u and the display driver underneath) with
# the ordinary search order while the process starts, before any of the program's code runs.
# Windows has no such dependencies or maps them from KnownDLLs, so no program can, or needs to,
# keep these from its folder; they are left out of the planting.
WINE_STARTUP_DEPENDENCIES = {"ucrtbase", "zlib1", "version", "combase", "shcore", "win32u",
                             "winex11.drv"}


def loaded_dlls(log_path, exe_name):
    """Names (lower case, without ".dll") of the DLLs that Wine's "+pid,+loaddll" log shows the
    process of exe_name loading."""
    with open(log_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    loads = re.findall(r'^([0-9a-f]{4}):[0-9a-f]{4}:trace:loaddll:\S+ Loaded L"([^"]+)"', text,
                       re.M | re.I)
    pids = {pid for pid, path in loads if path.lower().endswith("\\" + exe_name.lower())}
    names = set()
    for pid, path in loads:
        base = path.replace("\\\\", "\\").split("\\")[-1].lower()
        if pid in pids and base.endswith(".dll"):
            names.add(base[:-4])
    return names


def build_planted_dlls(folder, names):
    """Writes NAME.dll into folder for each name: tests/e2e/planted_dll.c exporting every name
    mingw-w64's import library of the real DLL lists."""
    obj = os.path.join(folder, "planted_dll.o")
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-c", os.path.join(ROOT, "tests", "e2e",
                    "planted_dll.c"), "-o", obj], check=True)
    for name in names:
        exports = set()
        import_lib = "/usr/i686-w64-mingw32/lib/lib%s.a" % name
        if os.path.exists(import_lib):
            symbols = d.run("i686-w64-mingw32-nm", import_lib)
            exports = set(re.findall(r"__imp__([A-Za-z_][A-Za-z0-9_]*?)(?:@\d+)?$", symbols, re.M))
        exports -= {"PlantedStub", "DllMain"}
        def_file = os.path.join(folder, name + ".def")
        with open(def_file, "w") as f:
            f.write("LIBRARY %s.dll\nEXPORTS\n" % name)
            f.writelines("  %s=PlantedStub\n" % e for e in sorted(exports))
        subprocess.run(["i686-w64-mingw32-gcc", "-shared", "-static-libgcc", "-o",
                        os.path.join(folder, name + ".dll"), obj, def_file], check=True)
        os.remove(def_file)
    os.remove(obj)


class PlantedDllTest(WindowTestCase):
    """The installer started from a Downloads folder in which someone left a DLL under every
    name the installer loads, with Wine told to prefer such DLLs (as Windows does for every DLL
    outside KnownDLLs)."""

    def install(self, folder, env, log=None):
        d.set_runtimes_missing()  # the runtime installers run, the VSTO one after its signature
        self.install_and_close(exe=os.path.join(folder, "TessaroInstaller.exe"), cwd=folder,
                               env=env, log=log)

    def test_no_dll_is_loaded_from_the_programs_folder(self):
        downloads = os.path.join(WORK, "downloads")
        shutil.rmtree(downloads, ignore_errors=True)
        os.makedirs(downloads)
        shutil.copy(EXE, downloads)
        shutil.copy(os.path.join(BUILD, "tests", "win", "plain_loader.exe"), downloads)

        # Which DLLs does a whole install load?
        log = os.path.join(WORK, "loaddll.log")
        self.install(downloads, {"WINEDEBUG": "+pid,+loaddll"}, log)
        names = loaded_dlls(log, "TessaroInstaller.exe") - KNOWN_DLLS - WINE_STARTUP_DEPENDENCIES
        for expected in ("wininet", "gdiplus", "dwmapi", "wintrust", "crypt32"):
            self.assertIn(expected, names)
        build_planted_dlls(downloads, sorted(names))
        overrides = {"WINEDLLOVERRIDES": ",".join(sorted(names)) + "=n,b;mscoree,mshtml="}

        # The test can fail: a program that loads by bare name picks the planted DLLs up.
        subprocess.run(["wine", os.path.join(downloads, "plain_loader.exe"), "wininet.dll",
                        "gdiplus.dll"], env=dict(os.environ, **overrides), cwd=downloads,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        markers = sorted(f for f in os.listdir(downloads) if f.endswith(".loaded"))
        self.assertEqual(markers, ["gdiplus.dll.loaded", "wininet.dll.loaded"])
        for marker in markers:
            os.remove(os.path.join(downloads, marker))

        # The installer: a whole install completes and loads none of them.
        self.install(downloads, overrides)
        self.assertEqual([f for f in os.listdir(downloads) if f.endswith(".loaded")], [])

    def test_no_dll_beside_a_runtime_installer_in_the_install_directory_loads(self):
        """The runtime installers (stand-ins that load cabinet.dll by bare name) are verified in
        the user's install directory but run from copies in an administrators-only folder: a
        DLL a user leaves beside them there does not load."""
        target = d.install_dir_unix()
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        build_planted_dlls(target, ["cabinet"])
        overrides = {"WINEDLLOVERRIDES": "cabinet=n,b;mscoree,mshtml="}
        d.set_runtimes_missing()
        self.install_and_close(env=overrides)
        self.assertEqual([f for f in os.listdir(target) if f.endswith(".loaded")], [])
        # The test can fail: the same stand-in started where it was verified loads it.
        subprocess.run(["wine", os.path.join(target, "ndp48-web.exe")], cwd=target,
                       env=dict(os.environ, **overrides), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.assertEqual([f for f in os.listdir(target) if f.endswith(".loaded")],
                         ["cabinet.dll.loaded"])

    def test_a_system_dll_that_cannot_be_loaded_is_a_clear_failure(self):
        # No GDI+: a plain box before any window, exit code 1.
        env = dict(os.environ, WINEDLLOVERRIDES="gdiplus=;mscoree,mshtml=")
        process = subprocess.Popen(["wine", EXE], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        box = d.find_window("^无法启动$", timeout=30)
        self.assertIsNone(d.find_window("^%s$" % d.TITLE, timeout=1, required=False))
        d.answer_box("无法启动")
        self.assertEqual(process.wait(timeout=15), 1)
        self.assertTrue(box)

        # No WinINet: the manifest cannot be fetched, as with no network.
        app = self.start(env={"WINEDLLOVERRIDES": "wininet=;mscoree,mshtml="})
        d.answer_box("网络错误", timeout=30)
        self.assertEqual(self.server.log(), [], "nothing reached the server")


if __name__ == "__main__":
    unittest.main(verbosity=2)
