#!/usr/bin/python3
"""Runs a test program natively on a Wayland compositor of its own: weston
with its headless backend, in a private runtime folder, stopped by its
process id when the run ends, also after a failure. The program's protocol
traffic is logged (WAYLAND_DEBUG) and read afterwards: each window must
have announced its title, each dialog its parent, and the compositor must
have reported no error to the program.

With --x11, weston runs on its X11 back end instead, in an X server of its
own (Xvfb), so that its own key bindings can be pressed: the program asks
for keys with a line "press: KEYS" on its standard output, and once
xdotool has pressed them on that X server it reads "pressed". Then each
window named with --fixed TITLE or --sizable TITLE must have been
configured with a size (the compositor's maximize; it configures a normal
window with none), each --fixed one must have last told the compositor one
size as both its minimum and its maximum, and the compositor must have
reported no error.
Usage: run_on_weston.py [--x11 [--fixed TITLE]... [--sizable TITLE]...] TEST_PROGRAM"""

import ctypes
import os
import secrets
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


def compositor_errors(log):
    return ["the compositor reported: " + line.strip() for line in log.splitlines() if "wl_display@1.error(" in line]


def toplevel_traffic(log):
    """For each title: whether a toplevel of that title was configured with
    a size (the compositor's maximize; it configures a normal window with
    none), and the size hints each such toplevel last sent, minimum and
    maximum."""
    titles = {}
    hints = {}
    sized = set()
    told = {}
    for line in log.splitlines():
        made = re.search(r"xdg_surface@\d+\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line)
        if made:
            titles[made.group(1)] = None
            hints[made.group(1)] = {}
            continue
        titled = re.search(r"-> xdg_toplevel@(\d+)\.set_title\(\"(.*)\"\)", line)
        if titled:
            titles[titled.group(1)] = titled.group(2)
            continue
        hint = re.search(r"-> xdg_toplevel@(\d+)\.set_(min|max)_size\((\d+), (\d+)\)", line)
        if hint and hint.group(1) in hints:
            hints[hint.group(1)][hint.group(2)] = (int(hint.group(3)), int(hint.group(4)))
            if titles.get(hint.group(1)):
                told.setdefault(titles[hint.group(1)], []).append(dict(hints[hint.group(1)]))
            continue
        configured = re.search(r"xdg_toplevel@(\d+)\.configure\((\d+), (\d+),", line)
        if configured and "->" not in line and int(configured.group(2)) > 0 and titles.get(configured.group(1)):
            sized.add(titles[configured.group(1)])
    return sized, told


def check_maximized(log, fixed, sizable):
    problems = compositor_errors(log)
    sized, told = toplevel_traffic(log)
    for title in fixed + sizable:
        if title not in sized:
            problems.append("%r was never configured with a size (maximized)" % title)
    for title in fixed:
        last = told.get(title, [{}])[-1]
        if not last.get("min") or last.get("min") != last.get("max") or 0 in last["min"]:
            problems.append("%r last told the compositor the size hints %r, not one size as both" % (title, last))
    return problems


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
    problems += compositor_errors(log)
    if "set_maximized" not in log:
        problems.append("no maximize was asked for")
    if "set_fullscreen" not in log:
        problems.append("no full screen was asked for")
    return problems


def start_x_server(folder, env):
    """Xvfb on a display it picks itself (-displayfd), with a cookie of
    this run's own; sets DISPLAY and XAUTHORITY in env."""
    auth = os.path.join(folder, "xauthority")
    cookie = secrets.token_hex(16)
    # The server takes every cookie in its file, whatever the display;
    # the clients find it under the display the server picked.
    open(auth, "wb").close()
    subprocess.run(["xauth", "-q", "-f", auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie], env=env, check=True)
    env["XAUTHORITY"] = auth
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-auth", auth, "-nolisten", "tcp",
                               "-screen", "0", "1280x1024x24"],
                              env=env, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                              preexec_fn=_end_with_parent)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.endswith(b"\n"):
        return server, False
    display = ":" + number.decode().strip()
    subprocess.run(["xauth", "-q", "-f", auth, "add", display, "MIT-MAGIC-COOKIE-1", cookie], env=env, check=True)
    env["DISPLAY"] = display
    return server, True


def run_pressing_keys(argv, env, log, x_env):
    """Runs the program, pressing on the X server the keys it asks for."""
    process = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                               preexec_fn=_end_with_parent)
    output = []
    for line in process.stdout:
        text = line.decode("utf-8", "replace")
        if text.startswith("press: "):
            keys = text[len("press: "):].split()
            pressed = subprocess.run(["xdotool", "key", "--clearmodifiers"] + keys, env=x_env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
            try:
                process.stdin.write(b"pressed\n" if pressed else b"failed\n")
                process.stdin.flush()
            except BrokenPipeError:
                pass
        else:
            output.append(text)
    process.wait(timeout=30)
    return process.returncode, "".join(output)


def main():
    arguments = sys.argv[1:]
    x11 = "--x11" in arguments
    titles = {"--fixed": [], "--sizable": []}
    for option, found in titles.items():
        while option in arguments:
            at = arguments.index(option)
            found.append(arguments[at + 1])
            del arguments[at:at + 2]
    program = [argument for argument in arguments if argument != "--x11"][0]
    tools = ("weston", "Xvfb", "xauth", "xdotool") if x11 else ("weston",)
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if not os.path.exists(PLUGIN):
        missing.append("qt6-wayland")
    if missing:
        print("missing: %s (tools/install-deps.sh installs them)" % ", ".join(missing))
        return 1
    folder = tempfile.mkdtemp(prefix="orvwin-wayland-")
    weston = None
    x_server = None
    try:
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder, "XDG_RUNTIME_DIR": runtime,
               "LANG": "C.UTF-8"}
        x_env = dict(env)
        if x11:
            x_server, started = start_x_server(folder, x_env)
            if not started:
                print("FAIL: Xvfb reported no display")
                return 1
        weston_log = os.path.join(folder, "weston.log")
        # No on-screen keyboard, and no idle timeout that would blank the
        # output.
        config = os.path.join(folder, "weston.ini")
        with open(config, "w") as file:
            file.write("[core]\nidle-time=0\n[input-method]\npath=\n")
        backend = "x11-backend.so" if x11 else "headless-backend.so"
        weston = subprocess.Popen(["weston", "--backend=" + backend, "--socket=orvwin-test",
                                   "--width=1280", "--height=1024", "--config=" + config,
                                   "--log=" + weston_log],
                                  env=x_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True,
                                  preexec_fn=_end_with_parent)
        socket = os.path.join(runtime, "orvwin-test")
        # Generous: weston may start slowly on a loaded machine.
        deadline = time.monotonic() + 120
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
            if x11:
                status, output = run_pressing_keys([program], test_env, log, x_env)
            else:
                result = subprocess.run([program], env=test_env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=log, timeout=100, preexec_fn=_end_with_parent)
                status, output = result.returncode, result.stdout.decode("utf-8", "replace")
        sys.stdout.write(output)
        with open(protocol_log, encoding="utf-8", errors="replace") as file:
            traffic = file.read()
        problems = [] if status == 0 else ["the test program ended with status %d" % status]
        problems += check_maximized(traffic, titles["--fixed"], titles["--sizable"]) if x11 else check_log(traffic)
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
        for process in (weston, x_server):
            if process is not None:
                stop(process)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    raise SystemExit(main())
