#!/usr/bin/env python3
"""Start-up of the built program, measured from outside (see startup-bench.sh).

usage: startup-bench.py PROGRAM ROUNDS SETTLE_SECONDS

Each start runs in a private HOME (XDG folders and temporary folder inside it)
with a session bus of its own, offscreen. The time is taken from just before
the launch to the program's log line "Primary window painted"; the memory is
the process's peak resident set (VmHWM) read right then, and again
SETTLE_SECONDS later, once the destinations have been scanned. Every run ends
with SIGTERM and must exit with 0.
"""

import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import json

PAINTED = b"Primary window painted"
FOLDERS = ("home", "data", "config", "cache", "runtime", "tmp")
# An empty Zip archive: its end-of-central-directory record alone.
EMPTY_ZIP = b"PK\x05\x06" + bytes(18)


def make_desktop(root):
    for name in FOLDERS:
        os.makedirs(os.path.join(root, name), mode=0o700, exist_ok=True)


def environment(root, bus):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER"):
        env.pop(name, None)
    env.update(
        HOME=os.path.join(root, "home"),
        XDG_DATA_HOME=os.path.join(root, "data"),
        XDG_CONFIG_HOME=os.path.join(root, "config"),
        XDG_CACHE_HOME=os.path.join(root, "cache"),
        XDG_RUNTIME_DIR=os.path.join(root, "runtime"),
        TMPDIR=os.path.join(root, "tmp"),
        DBUS_SESSION_BUS_ADDRESS=bus,
        QT_QPA_PLATFORM="offscreen",
    )
    return env


def populate(root, items, backups_per_item):
    """Items with a source folder each, spread over ten destination folders,
    half Zip and half Encrypted, each with its backups over the past months."""
    rng = random.Random(1)
    home = os.path.join(root, "home")
    places = []
    now = time.time()
    for index in range(items):
        name = "Project %04d" % index
        source = os.path.join(home, "Files", name)
        os.makedirs(source, exist_ok=True)
        with open(os.path.join(source, "notes.txt"), "w") as f:
            f.write("notes of %s\n" % name)
        destination = os.path.join(home, "Backups", "Disk %02d" % (index % 10))
        os.makedirs(destination, exist_ok=True)
        kind = "Zip" if index % 2 == 0 else "Encrypted"
        places.append({"Title": name, "SourcePath": source, "DestinationPath": destination, "BackupKind": kind})
        taken = set()
        while len(taken) < backups_per_item:
            moment = time.localtime(now - rng.randint(0, 200 * 24 * 3600))
            stamp = time.strftime("%Y%m%d-%H%M", moment)
            if stamp in taken:
                continue
            taken.add(stamp)
            extension = "zip" if kind == "Zip" else "encrypted"
            with open(os.path.join(destination, "%s-%s.%s" % (name, stamp, extension)), "wb") as f:
                f.write(EMPTY_ZIP if kind == "Zip" else os.urandom(64))
    folder = os.path.join(root, "data", "Quorvane")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Places.json"), "w") as f:
        json.dump({"Version": 1, "Places": places}, f, indent=2)


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for %d" % pid)


def run_once(program, env, settle):
    """(seconds to the painted window, peak RSS then, peak RSS after settling)"""
    start = time.monotonic()
    process = subprocess.Popen([program], env=env, cwd=env["HOME"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    painted = threading.Event()
    seen = {"at": None, "log": b""}

    def read_log():
        # Keeps draining the log to its end, so the program never blocks on it.
        while True:
            chunk = os.read(process.stderr.fileno(), 65536)
            if not chunk:
                painted.set()
                return
            seen["log"] += chunk
            if seen["at"] is None and PAINTED in seen["log"]:
                seen["at"] = time.monotonic()
                painted.set()

    reader = threading.Thread(target=read_log, daemon=True)
    reader.start()
    painted.wait(120)
    if seen["at"] is None:
        process.kill()
        process.wait()
        raise RuntimeError("the window was never painted:\n" + seen["log"].decode(errors="replace"))
    rss = peak_rss_kib(process.pid)
    time.sleep(settle)
    rss_later = peak_rss_kib(process.pid)
    process.send_signal(signal.SIGTERM)
    code = process.wait(60)
    reader.join(10)
    if code != 0:
        raise RuntimeError("exit status %d after SIGTERM:\n%s" % (code, seen["log"].decode(errors="replace")))
    return seen["at"] - start, rss, rss_later


def start_bus(scratch):
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=scratch)
    address = daemon.stdout.readline().decode().strip()
    if not address:
        raise RuntimeError("dbus-daemon did not start")
    return daemon, address


def main():
    program, rounds, settle = os.path.abspath(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    scratch = tempfile.mkdtemp(prefix="quorvane-startup-bench-")
    daemon, bus = start_bus(scratch)
    scenarios = [("empty start", 0, 0), ("1,000 items, 10,000 backups", 1000, 10)]
    results = []
    try:
        for label, items, per_item in scenarios:
            root = os.path.join(scratch, "desktop-%d" % len(results))
            make_desktop(root)
            if items:
                made = time.monotonic()
                populate(root, items, per_item)
                print("made %s in %.1f s" % (label, time.monotonic() - made), flush=True)
            env = environment(root, bus)
            run_once(program, env, 0)  # warms the page cache; not counted
            runs = [run_once(program, env, settle) for _ in range(rounds)]
            results.append((label, runs))
    finally:
        daemon.terminate()
        daemon.wait()
        shutil.rmtree(scratch, ignore_errors=True)

    print()
    print("Start-up of %s, offscreen, %d runs each (after one unmeasured run)" % (program, rounds))
    print("%-30s %22s %10s %16s %22s" % ("", "to first painted window", "(best)", "peak RSS then",
                                          "peak RSS %g s later" % settle))
    medians = []
    for label, runs in results:
        seconds = statistics.median(r[0] for r in runs)
        best = min(r[0] for r in runs)
        rss = statistics.median(r[1] for r in runs)
        later = statistics.median(r[2] for r in runs)
        medians.append((seconds, rss, later))
        print("%-30s %19.0f ms %7.0f ms %12.1f MiB %18.1f MiB" % (label, seconds * 1000, best * 1000, rss / 1024,
                                                                   later / 1024))
    (t0, r0, l0), (t1, r1, l1) = medians
    print("%-30s %20.2fx %10s %15.2fx %21.2fx" % ("ratio", t1 / t0, "", r1 / r0, l1 / l0))


if __name__ == "__main__":
    main()
