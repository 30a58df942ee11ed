"""The benchmark cases of scripts/bench (see there). Usage: bench.py BENCH_DIR [--far-only]"""
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import installer_driver as d  # noqa: E402

BENCH = sys.argv[1]
PORT = 47801  # the test build's compile-time file server
UPSTREAM_PORT = 47811  # nginx behind the delaying proxy (which then takes PORT)
DELAY_PROXY = os.path.join(HERE, "bench", "delay_proxy.py")
EXE = os.path.join(ROOT, "build", "win32", "TessaroInstaller.exe")
TOOL = os.path.join(ROOT, "build", "host", "tessaro-release")
HASH_LIMIT = os.path.join(ROOT, "build", "win32", "hash_limit.exe")
STEP_COSTS = os.path.join(ROOT, "build", "win32", "step_costs.exe")
DOWNLOAD_LIMIT = os.path.join(ROOT, "build", "win32", "download_limit.exe")
RUNS = 3


def wine_path(unix):
    return "Z:" + unix.replace("/", "\\")


class Nginx:
    def __init__(self, root, port=PORT):
        conf = os.path.join(BENCH, "nginx.conf")
        with open(conf, "w") as f:
            f.write("""daemon off; worker_processes 1; pid %(b)s/nginx.pid;
error_log %(b)s/nginx-error.log;
events { worker_connections 256; }
http { access_log off; sendfile on; keepalive_requests 100000;
  types { application/octet-stream exe; }
  client_body_temp_path %(b)s/tmp; proxy_temp_path %(b)s/tmp; fastcgi_temp_path %(b)s/tmp;
  uwsgi_temp_path %(b)s/tmp; scgi_temp_path %(b)s/tmp;
  server { listen 127.0.0.1:%(p)d; root %(r)s; location /bench/ { alias %(b)s/; } } }
""" % {"b": BENCH, "p": port, "r": root})
        os.makedirs(os.path.join(BENCH, "tmp"), exist_ok=True)
        binary = shutil.which("nginx") or "/usr/sbin/nginx"
        self.process = subprocess.Popen([binary, "-c", conf, "-p", BENCH],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=on_test_cpus)
        time.sleep(0.5)
        if self.process.poll() is not None:
            raise RuntimeError("nginx did not start on port %d: see %s/nginx-error.log"
                               % (port, BENCH))

    def stop(self):
        self.process.terminate()
        self.process.wait()


def make_product(name, files):
    """files: {relative path: size}. Returns the served folder and the release folder."""
    served = os.path.join(BENCH, name)
    release = os.path.join(served, "1.0.0.6")
    if not os.path.exists(os.path.join(served, "install.json")):
        shutil.rmtree(served, ignore_errors=True)
        for path, size in files.items():
            target = os.path.join(release, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(os.urandom(size))
        made = subprocess.run([TOOL, "make", release, "--version", "1.0.0.6"],
                              capture_output=True, text=True, check=True)
        with open(os.path.join(served, "install.json"), "w") as f:
            f.write(made.stdout)
    return served, release


def clean_install():
    shutil.rmtree(d.install_dir_unix(), ignore_errors=True)
    d.reg_delete(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VERezazi2025")


def timed_install(sample_rss=False, exe=EXE):
    """Seconds from the install click to the final box (and the peak RSS growth in KiB)."""
    app = d.Installer(exe, preexec_fn=on_test_cpus)
    try:
        app.hover(12, 12)
        deadline = time.time() + 30
        while not d.close_to(app.pixel(240, 195), 0xFF07C160):
            if time.time() > deadline:
                raise RuntimeError("the install button was not enabled within 30 s")
            time.sleep(0.05)
        pid = find_pid()
        base_rss = rss(pid)
        peak = base_rss
        app.click(240, 195)
        start = time.time()
        while True:
            if d.find_window("^(安装成功|安装完成（有警告）|警告|下载错误)$", timeout=0.05,
                             required=False):
                break
            if sample_rss:
                peak = max(peak, rss(pid))
        seconds = time.time() - start
        return seconds, peak - base_rss
    finally:
        app.kill()


def find_pid():
    out = subprocess.run(["pgrep", "-f", "TessaroInstaller.exe"], capture_output=True, text=True)
    pids = [int(p) for p in out.stdout.split()]
    return max(pids) if pids else None


def rss(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except (OSError, TypeError):
        pass
    return 0


def timed(command, accept=(0,)):
    start = time.time()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          preexec_fn=on_test_cpus)
    if done.returncode not in accept:
        raise RuntimeError("%s failed with %d" % (command[0], done.returncode))
    return time.time() - start


def curl_fetch(paths, out, *options):
    """Seconds that curl takes to fetch every path of the served release into out (made new)."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    args = ["curl", "-s", "--create-dirs", *options]
    for p in paths:
        args += ["-o", os.path.join(out, p), "http://127.0.0.1:%d/1.0.0.6/%s" % (PORT, p)]
    return timed(args)


def curl_and_hash(release, paths):
    out = os.path.join(BENCH, "curl-out")
    seconds = curl_fetch(paths, out)
    seconds += timed(["sha256sum"] + [os.path.join(out, p) for p in paths])
    return seconds


def hash_limit(target, count):
    """Seconds that tools/bench/hash_limit.cpp spends digesting every file under target."""
    digested, seconds = d.captured(["wine", HASH_LIMIT, wine_path(target)], check=True,
                                   preexec_fn=on_test_cpus).decode().split()
    if int(digested) != count:
        raise RuntimeError("hash_limit digested %s files, expected %d" % (digested, count))
    return float(seconds)


def download_limit(product, paths):
    """Seconds that tools/bench/download_limit.cpp spends fetching and digesting every path of
    the product served by nginx (the installer's own WinINet and CryptoAPI calls, one pass)."""
    out = os.path.join(BENCH, "limit-out")
    shutil.rmtree(out, ignore_errors=True)
    listed = os.path.join(BENCH, "limit-list.txt")
    with open(listed, "w") as f:
        f.write("\n".join(paths) + "\n")
    fetched, seconds = d.captured(
        ["wine", DOWNLOAD_LIMIT, "http://127.0.0.1:%d/bench/%s/1.0.0.6/" % (PORT, product),
         wine_path(out), wine_path(listed)], check=True, preexec_fn=on_test_cpus).decode().split()
    if int(fetched) != len(paths):
        raise RuntimeError("download_limit fetched %s files, expected %d" % (fetched, len(paths)))
    return float(seconds)


def nsis_peer(product, paths):
    """An NSIS online installer that fetches every path with its NSISdl plugin into a folder
    (no hashes checked): seconds from its start to its last file, minus the same installer's
    time with no downloads (Wine's process start and NSIS's own start-up). When NSISdl fails a
    download the installer records NSISdl's reason and stops; that reason is returned instead."""
    failure = os.path.join(BENCH, "nsis-failure.txt")

    def build(name, listed):
        out = os.path.join(BENCH, name + "-out")
        shutil.rmtree(out, ignore_errors=True)
        lines = ["Unicode true", "SilentInstall silent", "RequestExecutionLevel user",
                 'OutFile "%s.exe"' % os.path.join(BENCH, name),
                 'InstallDir "%s"' % wine_path(out), "Section"]
        for folder in sorted({os.path.dirname(p) for p in listed}):
            lines.append('CreateDirectory "$INSTDIR\\%s"' % folder.replace("/", "\\"))
        for p in listed:
            lines += ['NSISdl::download_quiet "http://127.0.0.1:%d/bench/%s/1.0.0.6/%s" '
                      '"$INSTDIR\\%s"' % (PORT, product, p, p.replace("/", "\\")),
                      "Pop $0", 'StrCmp $0 "success" +2', "Call failed"]
        lines += ["SectionEnd", "Function failed",
                  'FileOpen $1 "%s" w' % wine_path(failure), 'FileWrite $1 "$0"', "FileClose $1",
                  "Abort", "FunctionEnd"]
        script = os.path.join(BENCH, name + ".nsi")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run(["makensis", "-V1", script], check=True, stdout=subprocess.DEVNULL)
        return os.path.join(BENCH, name + ".exe"), out

    peer, out = build("nsis-peer", paths)
    empty, _ = build("nsis-empty", [])
    if os.path.exists(failure):
        os.remove(failure)
    seconds = timed(["wine", peer], accept=(0, 2)) - timed(["wine", empty])
    if os.path.exists(failure):
        return "NSISdl failed: " + open(failure, encoding="utf-8", errors="replace").read()
    missing = [p for p in paths if not os.path.isfile(os.path.join(out, p))]
    if missing:
        raise RuntimeError("the NSIS peer did not fetch %d files, e.g. %s" % (len(missing),
                                                                               missing[0]))
    return seconds


def step_costs():
    """Each per-file step timed alone (tools/bench/step_costs.cpp), with an idle installer window
    open so that its repaint is timed too. Returns the probe's lines: step, value, unit."""
    work = os.path.join(BENCH, "step-costs")
    os.makedirs(work, exist_ok=True)
    app = d.Installer(EXE, preexec_fn=on_test_cpus)
    try:
        out = d.captured(["wine", STEP_COSTS,
                          "http://127.0.0.1:%d/bench/tiny/1.0.0.6/tiny/t0000.bin" % PORT,
                          wine_path(work), "200",
                          "http://127.0.0.1:%d/bench/fresh/1.0.0.6/big/b0.bin" % PORT],
                         check=True, preexec_fn=on_test_cpus).decode()
        return [line.split("\t") for line in out.splitlines() if line.count("\t") == 2]
    finally:
        app.kill()


def median(values):
    return statistics.median(values)


ALL_CPUS = set(os.sched_getaffinity(0))
test_cpus = set(ALL_CPUS)  # where the system under test and the baselines run


def on_test_cpus():
    """preexec_fn of every process under test or baseline: it runs on the CPUs under test."""
    os.sched_setaffinity(0, test_cpus)


def use_cpus(cpus):
    """From now on the system under test (Wine with a new wineserver, Xvfb, nginx) and the
    baselines run on cpus; this script and its window driver keep to the other CPUs when there
    are any, so that their polling takes no time from what they measure."""
    global test_cpus
    test_cpus = set(cpus)
    os.sched_setaffinity(0, (ALL_CPUS - test_cpus) or ALL_CPUS)
    if os.environ.get("BENCH_XVFB_PID"):
        os.sched_setaffinity(int(os.environ["BENCH_XVFB_PID"]), test_cpus)
    subprocess.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, preexec_fn=on_test_cpus)


def progress(text):
    print("bench: " + text, file=sys.stderr, flush=True)


def run_cases(cpus):
    """The five cases with their baselines; returns the table rows and the per-file step costs."""
    rows = []
    d.set_runtimes_present()

    # 1. fresh install: 400 files of 1..64 KiB and 4 of 32 MiB
    progress("%s: 1 fresh install" % cpus)
    files = {"small/f%03d.bin" % i: 1024 * (1 + (i * 37) % 64) for i in range(400)}
    files.update({"big/b%d.bin" % i: 32 << 20 for i in range(4)})
    served, release = make_product("fresh", files)
    server = Nginx(served)
    try:
        ours, base, limit, peer = [], [], [], []
        for _ in range(RUNS):
            clean_install()
            ours.append(timed_install()[0])
            base.append(curl_and_hash(release, sorted(files)))
            limit.append(download_limit("fresh", sorted(files)))
            peer.append(nsis_peer("fresh", sorted(files)))
        name = "1 fresh install, 404 files (129 MiB), s"
        rows.append((name, median(ours), "same downloads + digests in a small exe under Wine",
                     median(limit), "ratio <= 1.3"))
        rows.append((name, median(ours), "curl + sha256sum", median(base), ""))
        failed = [p for p in peer if isinstance(p, str)]
        rows.append((name, median(ours), "NSIS online installer (NSISdl, checks no hashes)",
                     failed[0] if failed else median(peer), ""))

        # 2. reinstall over the current copy: check phase only
        progress("%s: 2 reinstall" % cpus)
        ours, sums, limit = [], [], []
        target = d.install_dir_unix()
        for _ in range(RUNS):
            ours.append(timed_install()[0])
            sums.append(timed(["sha256sum"] + [os.path.join(target, p) for p in files]))
            # exit 1: warnings only (this synthetic product lacks the add-in's own files)
            limit.append(hash_limit(target, len(files)))
        rows.append(("2 reinstall over a current copy, s", median(ours), "sha256sum",
                     median(sums), ""))
        rows.append(("2 reinstall over a current copy, s", median(ours),
                     "same digests in a small exe under Wine", median(limit), "ratio <= 1.2"))
    finally:
        server.stop()

    # 3. many small files
    progress("%s: 3 many small files" % cpus)
    small = {"tiny/t%04d.bin" % i: 1 for i in range(2000)}
    served, release = make_product("tiny", small)
    server = Nginx(served)
    try:
        ours, limit = [], []
        for _ in range(RUNS):
            clean_install()
            ours.append(timed_install()[0])
            limit.append(download_limit("tiny", sorted(small)))
        rows.append(("3 2000 files of 1 byte, ms per file", median(ours) / 2000 * 1000, "goal",
                     5.0, "value < 5"))
        rows.append(("3 per-file overhead beyond transfer + digest, ms",
                     (median(ours) - median(limit)) / 2000 * 1000, "goal", 1.0, "value <= 1"))
        steps = step_costs()
    finally:
        server.stop()

    # 4. memory: one 1 GiB file
    progress("%s: 4 memory while downloading 1 GiB" % cpus)
    served, release = make_product("huge", {"huge.bin": 1 << 30})
    server = Nginx(served)
    try:
        growth = []
        for _ in range(RUNS):
            clean_install()
            growth.append(timed_install(sample_rss=True)[1] / 1024.0)
        rows.append(("4 1 GiB download, RSS growth MiB", median(growth), "limit", 16.0,
                     "value <= 16"))
    finally:
        server.stop()

    # 5. start-up: process start to an enabled install button, minus the 300 ms wait
    progress("%s: 5 start-up" % cpus)
    served, release = make_product("fresh", files)
    server = Nginx(served)
    try:
        ours, base = [], []
        for _ in range(RUNS):
            start = time.time()
            app = d.Installer(EXE, preexec_fn=on_test_cpus)
            app.hover(12, 12)
            while not d.close_to(app.pixel(240, 195), 0xFF07C160):
                time.sleep(0.02)
            ours.append(time.time() - start - 0.3)
            app.kill()
            base.append(timed(["curl", "-s", "-o", "/dev/null",
                               "http://127.0.0.1:%d/install.json" % PORT]))
        rows.append(("5 start-up to enabled button (-300 ms), s", median(ours), "curl manifest",
                     median(base), ""))
    finally:
        server.stop()
    return rows, steps


# --- Far from the server: a delaying proxy between the installer and nginx ---------------------

class DelayProxy:
    """tools/bench/delay_proxy.py on PORT in front of nginx on UPSTREAM_PORT."""

    def __init__(self, rtt_ms, mbit=0.0):
        self.process = subprocess.Popen(
            [sys.executable, DELAY_PROXY, "--listen", str(PORT), "--upstream", str(UPSTREAM_PORT),
             "--rtt-ms", str(rtt_ms), "--mbit", str(mbit)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("the delaying proxy did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def check_proxy(rtt_ms, path):
    """Trusts the proxy only when curl sees its round trips: the first byte of a new
    connection two round trips after the connect began, of a reused one after one."""
    url = "http://127.0.0.1:%d/%s" % (PORT, path)
    out = d.captured(["curl", "-s", "--fail", "-o", "/dev/null", "-o", "/dev/null", "-w",
                      "%{time_connect} %{time_starttransfer}\n", url, url], check=True).decode()
    (connect1, first1), (_, first2) = [map(float, line.split()) for line in out.split("\n")[:2]]
    rtt = rtt_ms / 1000.0
    slack = 0.2 * rtt + 0.01
    if not (abs(first1 - 2 * rtt) <= 2 * slack and abs(first2 - rtt) <= slack):
        raise RuntimeError("the delaying proxy at %d ms: first byte after %.3f s (new connection) "
                           "and %.3f s (reused); expected %.3f and %.3f" %
                           (rtt_ms, first1, first2, 2 * rtt, rtt))
    return "connect %.3f s, first byte %.3f s new / %.3f s reused" % (connect1, first1, first2)


def curl_parallel(paths, most):
    """Seconds that curl takes for every path, at most `most` transfers at once."""
    return curl_fetch(paths, os.path.join(BENCH, "curl-parallel-out"), "--fail", "--parallel",
                      "--parallel-max", str(most))


FAR_PRODUCTS = {
    "fresh": {**{"small/f%03d.bin" % i: 1024 * (1 + (i * 37) % 64) for i in range(400)},
              **{"big/b%d.bin" % i: 32 << 20 for i in range(4)}},
    # 50 files, 29 MiB: 2 of 10 MiB and 48 of 192 KiB
    "medium": {**{"m/part%02d.bin" % i: 192 << 10 for i in range(48)},
               **{"m/large%d.bin" % i: 10 << 20 for i in range(2)}},
}
# product, RTT in ms, link in Mbit/s (0: the proxy's own speed), goal
FAR_ROWS = [("fresh", 0, 0, "no slower than before"),
            ("fresh", 30, 0, ""),
            ("fresh", 100, 0, "<= 1.5 x curl -P6"),
            ("fresh", 200, 0, "<= 1.5 x curl -P6"),
            ("medium", 100, 0, "<= 1.5 x curl -P6"),
            ("medium", 100, 20, "<= 1.1 x floor")]


def run_far_cases():
    """The installer far from the server against curl with 6 and 32 transfers in flight and the
    floor (bytes / bandwidth + 2 round trips), each row three times, interleaved. The bandwidth
    is the link's where the row limits it, else the path's own (nginx directly at RTT 0, else
    through the proxy with no delay). With BENCH_BEFORE_EXE, the RTT 0 row also times that
    installer (an earlier build)."""
    d.set_runtimes_present()
    rows = []
    bandwidth = {}
    for product, rtt, mbit, goal in FAR_ROWS:
        files = FAR_PRODUCTS[product]
        paths = sorted(files)
        total = sum(files.values())
        served, _ = make_product(product, files)
        direct = not rtt and not mbit
        server = Nginx(served, port=PORT if direct else UPSTREAM_PORT)
        try:
            if direct:
                bandwidth[(product, True)] = path_bandwidth(total, paths)
            elif (product, False) not in bandwidth:
                proxy = DelayProxy(0)
                try:
                    bandwidth[(product, False)] = path_bandwidth(total, paths)
                finally:
                    proxy.stop()
            proxy = None if direct else DelayProxy(rtt, mbit)
            try:
                check = "direct" if direct else check_proxy(rtt, "install.json")
                rate = mbit * 1e6 / 8 if mbit else bandwidth[(product, direct)]
                floor = total / rate + 2 * rtt / 1000.0
                progress("far: %s at %d ms%s (%s)" % (product, rtt, ", %g Mbit/s" % mbit
                                                       if mbit else "", check))
                # The installer before parallel downloads, where it was the fastest: loopback.
                before_exe = os.environ.get("BENCH_BEFORE_EXE") if direct else None
                ours, before, six, many = [], [], [], []
                for _ in range(RUNS):
                    clean_install()
                    ours.append(timed_install()[0])
                    if before_exe:
                        clean_install()
                        before.append(timed_install(exe=before_exe)[0])
                    six.append(curl_parallel(paths, 6))
                    many.append(curl_parallel(paths, 32))
            finally:
                if proxy:
                    proxy.stop()
            rows.append((product, len(files), total, rtt, mbit, median(ours),
                         median(before) if before else None, median(six), median(many), floor,
                         goal))
        finally:
            server.stop()
    lines = ["| product | RTT ms | link | installer s | before s | curl -P6 s | curl -P32 s | "
             "floor s | installer / curl -P6 | installer / floor | goal |",
             "|---|---|---|---|---|---|---|---|---|---|---|"]
    for product, count, total, rtt, mbit, ours, before, six, many, floor, goal in rows:
        lines.append("| %d files, %.0f MiB | %d | %s | %.2f | %s | %.2f | %.2f | %.2f | %.2f | "
                     "%.2f | %s |" % (count, total / 2.0 ** 20, rtt,
                                      "%g Mbit/s" % mbit if mbit else "unlimited", ours,
                                      "%.2f" % before if before else "", six, many, floor,
                                      ours / six, ours / floor, goal))
    return "\n".join(lines)


def path_bandwidth(total, paths):
    """Bytes per second of the path to nginx with no delay: the best of 32 transfers at once."""
    return total / min(curl_parallel(paths, 32) for _ in range(RUNS))

def main():
    if sys.argv[2:] == ["--far-only"]:
        use_cpus(set(os.sched_getaffinity(0)))
        table = run_far_cases()
        print(table)
        with open(os.path.join(BENCH, "far.md"), "w") as f:
            f.write(table + "\n")
        return
    # Every Wine call is a round trip to the wineserver. On a virtual machine whose CPUs sleep
    # when idle, a round trip between two CPUs waits for one to wake, which multiplies the cost
    # of each small step; so every case runs with the system under test kept on one CPU (the
    # harness on the others) and then with everything free on all CPUs.
    everything = sorted(os.sched_getaffinity(0))
    variants = [("1 CPU", {everything[0]})]
    if len(everything) > 1:
        variants.append(("%d CPUs" % len(everything), set(everything)))
    results = []
    for label, cpus in variants:
        use_cpus(cpus)
        results.append((label,) + run_cases(label))
    use_cpus(set(everything))

    lines = ["| case | CPUs | installer | baseline | baseline value | ratio | goal |",
             "|---|---|---|---|---|---|---|"]
    for label, rows, _ in results:
        for name, value, base_name, base_value, goal in rows:
            if isinstance(base_value, str):  # a baseline that could not be measured, and why
                lines.append("| %s | %s | %.3f | %s | %s | | %s |" % (
                    name, label, value, base_name, base_value, goal))
                continue
            ratio = value / base_value if base_value else float("nan")
            lines.append("| %s | %s | %.3f | %s | %.3f | %.2f | %s |" % (
                name, label, value, base_name, base_value, ratio, goal))
    lines += ["", "Where one file's time goes (each step alone, 200 times, under Wine):", "",
              "| step | " + " | ".join(label for label, _, _ in results) + " | unit |",
              "|---|" + "---|" * len(results) + "---|"]
    for i, (step, _, unit) in enumerate(results[0][2]):
        values = [steps[i][1] if i < len(steps) else "" for _, _, steps in results]
        lines.append("| %s | %s | %s |" % (step, " | ".join(values), unit))
    lines += ["", "Far from the server (through tools/bench/delay_proxy.py; all CPUs):", "",
              run_far_cases()]
    table = "\n".join(lines)
    print(table)
    with open(os.path.join(BENCH, "results.md"), "w") as f:
        f.write(table + "\n")


if __name__ == "__main__":
    main()
