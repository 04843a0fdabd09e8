#!/usr/bin/python3
"""Runs a test program natively on a Wayland compositor of its own: weston
with its headless backend, in a private runtime folder, stopped by its
process id when the run ends, also after a failure. The program's protocol
traffic is logged (WAYLAND_DEBUG) and read afterwards: each window must
have announced its title, each dialog its parent, and the compositor must
have reported no error to the program.
Usage: run_on_weston.py TEST_PROGRAM"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLES = ["Orvanta", "Orvanta - ReadME.TXT", "Orvanta - Product Information",
          "Orvanta - Create installation diskettes", "Orvanta - Create diskette: Disk #0"]
# Dialogs and the window that opened them.
PARENTS = {"Orvanta - Product Information": "Orvanta",
           "Orvanta - Create installation diskettes": "Orvanta",
           "Orvanta - Create diskette: Disk #0": "Orvanta - Create installation diskettes"}
PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


def _end_with_parent():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def stop(process):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=5)


def toplevels(log):
    """Each xdg_toplevel object of the log with its title, and the parent
    it was given (an object id), in the order they were made. Ids are
    reused once destroyed, so each is read in order."""
    found = []
    current = {}
    for line in log.splitlines():
        made = re.search(r"xdg_surface@\d+\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line)
        if made:
            entry = {"id": made.group(1), "title": None, "parent": None}
            current[made.group(1)] = entry
            found.append(entry)
            continue
        titled = re.search(r"-> xdg_toplevel@(\d+)\.set_title\(\"(.*)\"\)", line)
        if titled and titled.group(1) in current:
            current[titled.group(1)]["title"] = titled.group(2)
            continue
        parented = re.search(r"-> xdg_toplevel@(\d+)\.set_parent\(xdg_toplevel@(\d+)\)", line)
        if parented and parented.group(1) in current:
            parent = current.get(parented.group(2))
            current[parented.group(1)]["parent"] = parent["title"] if parent else "?"
    return found


def check_log(log):
    problems = []
    made = toplevels(log)
    titles = [entry["title"] for entry in made]
    for title in TITLES:
        if title not in titles:
            problems.append("no toplevel titled %r (titles: %r)" % (title, titles))
    for entry in made:
        if entry["title"] in PARENTS and entry["parent"] != PARENTS[entry["title"]]:
            problems.append("%r has the parent %r, not %r" % (entry["title"], entry["parent"],
                                                             PARENTS[entry["title"]]))
    for line in log.splitlines():
        if "wl_display@1.error(" in line:
            problems.append("the compositor reported: " + line.strip())
    if "set_maximized" not in log:
        problems.append("no maximize was asked for")
    return problems


def main():
    program = sys.argv[1]
    missing = [tool for tool in ("weston",) if shutil.which(tool) is None]
    if not os.path.exists(PLUGIN):
        missing.append("qt6-wayland")
    if missing:
        print("missing: %s (tools/install-deps.sh installs them)" % ", ".join(missing))
        return 1
    folder = tempfile.mkdtemp(prefix="orvwin-wayland-")
    weston = None
    try:
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder, "XDG_RUNTIME_DIR": runtime,
               "LANG": "C.UTF-8"}
        weston_log = os.path.join(folder, "weston.log")
        # No on-screen keyboard, and no idle timeout that would blank the
        # output.
        config = os.path.join(folder, "weston.ini")
        with open(config, "w") as file:
            file.write("[core]\nidle-time=0\n[input-method]\npath=\n")
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=orvwin-test",
                                   "--width=1280", "--height=1024", "--config=" + config,
                                   "--log=" + weston_log],
                                  env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True,
                                  preexec_fn=_end_with_parent)
        socket = os.path.join(runtime, "orvwin-test")
        deadline = time.monotonic() + 20
        while not os.path.exists(socket):
            if weston.poll() is not None or time.monotonic() > deadline:
                print("FAIL: weston did not start")
                if os.path.exists(weston_log):
                    print(open(weston_log, errors="replace").read())
                return 1
            time.sleep(0.05)

        test_env = dict(env)
        for key in ("QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "QT_FONT_DPI", "ORVWIN_SOURCE_DIR",
                    "ORVWIN_BINARY_DIR", "UBSAN_OPTIONS"):
            if key in os.environ:
                test_env[key] = os.environ[key]
        test_env.update({"WAYLAND_DISPLAY": "orvwin-test", "QT_QPA_PLATFORM": "wayland",
                         "WAYLAND_DEBUG": "client"})
        # In a sanitizer build: the Wayland client library and Mesa's EGL,
        # which Qt's Wayland plugin starts, leave a few allocations at exit
        # (the EGL driver is unloaded by then, so its frames are found only
        # through full stacks). Our own code is held to no leaks as ever.
        suppressions = os.path.join(folder, "lsan.supp")
        with open(suppressions, "w") as file:
            file.write("leak:libwayland-client.so\nleak:libEGL_mesa.so\n")
        test_env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                           "fast_unwind_on_malloc=0"]))
        test_env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                           "suppressions=" + suppressions]))
        protocol_log = os.path.join(folder, "protocol.log")
        with open(protocol_log, "wb") as log:
            result = subprocess.run([program], env=test_env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=log, timeout=100, preexec_fn=_end_with_parent)
        sys.stdout.write(result.stdout.decode("utf-8", "replace"))
        with open(protocol_log, encoding="utf-8", errors="replace") as file:
            traffic = file.read()
        problems = [] if result.returncode == 0 else ["the test program ended with status %d" % result.returncode]
        problems += check_log(traffic)
        if weston.poll() is not None:
            problems.append("weston ended with status %d" % weston.returncode)
        if problems:
            for line in traffic.splitlines():
                if not line.lstrip().startswith("["):  # the program's own messages, not the traffic
                    print(line)
            for problem in problems:
                print("FAIL: " + problem)
            return 1
        print("PASS")
        return 0
    finally:
        if weston is not None:
            stop(weston)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    raise SystemExit(main())
