"""A private desktop for end-to-end tests: an X server (Xvfb) with a window
manager (openbox), a session bus and the accessibility bus, in a folder of
its own. The programs under test run on a scratch copy of the sample CD and
are driven as a person would: real key presses (xdotool, through XTEST),
title bars read from the window manager (wmctrl, xprop) and the
accessibility tree read through AT-SPI (pyatspi).

Everything the session starts runs in a process group of its own and is
stopped by that group's id when the session ends, so that tests running
side by side on one machine never touch each other's processes.
"""

import ctypes
import os
import re
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
TOOLS = ["Xvfb", "xauth", "openbox", "xdotool", "wmctrl", "xprop", "xrdb", "xwininfo", "dbus-daemon"]
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


# How long any wait of these tests may last before it counts as a failure.
# Each wait polls for what it needs and ends as soon as that is there, so
# on an idle machine this bound is never felt; it is generous because
# several sessions and builds may share a loaded machine, where starting a
# program or a window can take many times as long as it does alone.
PATIENCE = 120.0


class Failure(Exception):
    pass


def _end_with_parent():
    """Runs in each child before it starts: it gets SIGTERM should this
    driver die without stopping it (killed by a timeout, say)."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def check(condition, message):
    if not condition:
        raise Failure(message)


def becomes_true(probe, seconds, interval=0.05):
    """Whether probe turns true within seconds: for what may rightly never
    happen (a Tab with nowhere else to go), where wait_for would fail."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if probe():
            return True
        time.sleep(interval)
    return bool(probe())


def wait_for(what, probe, interval=0.05):
    """Polls probe until it returns something true, and returns that; fails
    once PATIENCE has passed without it."""
    deadline = time.monotonic() + PATIENCE
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (PATIENCE, what))
        time.sleep(interval)


def missing_tools():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if not os.path.exists(BUS_LAUNCHER):
        missing.append(BUS_LAUNCHER)
    try:
        import gi  # noqa: F401
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("python3-pyatspi")
    return missing


class Window:
    def __init__(self, wid, pid, title):
        self.wid = wid
        self.pid = pid
        self.title = title

    def __repr__(self):
        return "%s %r (pid %s)" % (self.wid, self.title, self.pid)


class Desktop:
    """with Desktop(build_dir, source_dir, dpi=96, scale=None) as desktop: ..."""

    def __init__(self, build_dir, source_dir, dpi=96, scale=None):
        self.build_dir = os.path.abspath(build_dir)
        self.source_dir = os.path.abspath(source_dir)
        self.dpi = dpi
        self.scale = scale
        self.groups = []  # the processes started, each leading its own group
        self.folder = None
        self.env = None

    # --- the session ---------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, start_new_session=True, preexec_fn=_end_with_parent,
                                   **kwargs)
        self.groups.append(process)
        return process

    def _start(self):
        self.folder = tempfile.mkdtemp(prefix="orvwin-desktop-")
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "LANG": "C.UTF-8",
            "XAUTHORITY": os.path.join(self.folder, "xauthority"),
        }
        self._start_x()
        self._start_buses()
        self._start_window_manager()
        # This process reads the accessibility tree through the same buses.
        for key in ("DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[key] = self.env[key]

    def _start_x(self):
        cookie = secrets.token_hex(16)
        auth = self.env["XAUTHORITY"]
        # The server takes every cookie in its file, whatever the display.
        open(auth, "wb").close()
        subprocess.run(["xauth", "-q", "-f", auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie],
                       check=True, env=self.env)
        read_end, write_end = os.pipe()
        # -noreset: the server keeps its resources (Xft.dpi) and takes new
        # clients while none is connected, between the set-up's commands.
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-auth", auth, "-nolisten", "tcp", "-noreset",
                     "-screen", "0", "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-dpi", str(self.dpi)],
                    pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + PATIENCE
        while not number.endswith(b"\n"):
            check(time.monotonic() < deadline, "Xvfb reported no display")
            chunk = os.read(read_end, 16)
            check(chunk, "Xvfb ended before it reported its display")
            number += chunk
        os.close(read_end)
        display = ":" + number.decode().strip()
        subprocess.run(["xauth", "-q", "-f", auth, "add", display, "MIT-MAGIC-COOKIE-1", cookie],
                       check=True, env=self.env)
        self.env["DISPLAY"] = display
        wait_for("the X server", lambda: self._quiet(["xprop", "-root", "-len", "0"]) is not None)
        if self.dpi != 96:
            subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: %d\n" % self.dpi, check=True, env=self.env)

    def _start_buses(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = bus.stdout.readline().decode().strip()
        check(address, "the session bus reported no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The launcher owns org.a11y.Bus and starts the accessibility bus,
        # whose registry starts on demand; all of them live in its group.
        self._spawn([BUS_LAUNCHER, "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def accessibility_bus():
            out = self._quiet(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"])
            return out if out and "unix:" in out else None
        wait_for("the accessibility bus", accessibility_bus)

    def _start_window_manager(self):
        manager = self._spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def managed():
            check(manager.poll() is None, "openbox ended with status %s" % manager.returncode)
            out = self._quiet(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]) or ""
            return "window id" in out
        wait_for("the window manager", managed)

    def stop(self):
        # Programs that the companion started (the writer) run in groups of
        # their own; while their windows are on this display, the process
        # ids that the windows name are theirs.
        if self.env and "DISPLAY" in self.env:
            ours = {process.pid for process in self.groups}
            for pid in {window.pid for window in self.windows()} - ours - {0}:
                self._end_process(pid)
        for process in reversed(self.groups):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait(timeout=5)
            if process.stdout:
                process.stdout.close()
        self.groups = []
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    @staticmethod
    def _end_process(pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except (ProcessLookupError, PermissionError):
            return
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            try:
                if os.waitpid(pid, os.WNOHANG)[0] == pid:
                    return
            except ChildProcessError:
                pass
            time.sleep(0.05)
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def _quiet(self, argv):
        result = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def run(self, *argv):
        out = self._quiet(list(argv))
        check(out is not None, "%s failed" % " ".join(argv))
        return out

    # --- the programs --------------------------------------------------

    def scratch_cd(self, writer=None):
        """A copy of the sample CD in the session's folder. Its writer is
        the built one (or the path given), by absolute path; the drives it
        maps are files in the copy's own scratch folder."""
        cd = os.path.join(self.folder, "cd")
        shutil.copytree(os.path.join(self.source_dir, "demo"), cd)
        writer = writer or os.path.join(self.build_dir, "diskwriter")
        settings = os.path.join(cd, "orvwin.ini")
        with open(settings, "rb") as file:
            text = file.read()
        text = re.sub(rb"(?m)^DISKWRITER=.*$", b"DISKWRITER=" + os.fsencode(writer), text)
        with open(settings, "wb") as file:
            file.write(text)
        return cd

    def start_companion(self, cd, *arguments):
        """The built companion, started in folder cd with these arguments."""
        env = dict(self.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_QPA_PLATFORMTHEME": "", "QT_ACCESSIBILITY": "1",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        if self.scale:
            env["QT_SCALE_FACTOR"] = str(self.scale)
        process = subprocess.Popen([os.path.join(self.build_dir, "orvwin")] + list(arguments), cwd=cd, env=env,
                                   start_new_session=True, preexec_fn=_end_with_parent)
        self.groups.append(process)
        return process

    def start_writer(self, cd, *arguments):
        """The built diskette writer, started by hand in the CD's folder
        with these arguments, as the companion starts it."""
        env = dict(self.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_QPA_PLATFORMTHEME": "", "QT_ACCESSIBILITY": "1",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        process = subprocess.Popen([os.path.join(self.build_dir, "diskwriter")] + list(arguments), cwd=cd, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, preexec_fn=_end_with_parent)
        self.groups.append(process)
        return process

    # --- windows, through the window manager ---------------------------

    def windows(self):
        found = []
        for line in (self._quiet(["wmctrl", "-l", "-p"]) or "").splitlines():
            parts = line.split(None, 4)
            if len(parts) < 4:
                continue
            title = parts[4] if len(parts) == 5 else ""
            pid = int(parts[2]) if parts[2].isdigit() else 0
            found.append(Window(parts[0], pid, title))
        return found

    def window_of_another(self, pid):
        """The first window of a program other than process pid."""
        return wait_for("a window of another program", lambda: next(
            (w for w in self.windows() if w.pid and w.pid != pid), None))

    def window_titled(self, title):
        return wait_for("a window titled %r (have %r)" % (title, [w.title for w in self.windows()]),
                        lambda: next((w for w in self.windows() if w.title == title), None))

    def message_box_of(self, dialog):
        """The message box a dialog opened: another window of its title."""
        return wait_for("a message box over %r" % dialog, lambda: next(
            (w for w in self.windows() if w.title == dialog.title and w.wid != dialog.wid), None))

    def wait_window_gone(self, title):
        wait_for("the window %r to close" % title,
                 lambda: all(w.title != title for w in self.windows()))

    def title_bar(self, window):
        """The title as the window manager shows it: _NET_WM_NAME."""
        out = self.run("xprop", "-id", window.wid, "-notype", "_NET_WM_NAME")
        start, end = out.find('= "'), out.rfind('"')
        check(0 <= start < end, "no _NET_WM_NAME on %r: %s" % (window, out))
        return re.sub(r'\\(.)', r'\1', out[start + 3:end])

    def net_wm_state(self, window):
        out = self._quiet(["xprop", "-id", window.wid, "-notype", "_NET_WM_STATE"]) or ""
        return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", out))

    def wm_state(self, window):
        out = self._quiet(["xprop", "-id", window.wid, "WM_STATE"]) or ""
        match = re.search(r"window state: (\w+)", out)
        return match.group(1) if match else None

    def frame_rect(self, window):
        """The window with its frame, in root coordinates: left, top, right, bottom."""
        info = self.run("xwininfo", "-id", window.wid)
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        width = int(re.search(r"Width:\s+(\d+)", info).group(1))
        height = int(re.search(r"Height:\s+(\d+)", info).group(1))
        extents = self._quiet(["xprop", "-id", window.wid, "-notype", "_NET_FRAME_EXTENTS"]) or ""
        numbers = [int(n) for n in re.findall(r"\d+", extents.split("=")[-1])] if "=" in extents else []
        left, right, top, bottom = numbers if len(numbers) == 4 else (0, 0, 0, 0)
        return (x - left, y - top, x + width + right, y + height + bottom)

    def activate(self, window):
        self.run("xdotool", "windowactivate", "--sync", window.wid)
        wait_for("%r to be active" % window, lambda: self.active_window_id() == int(window.wid, 16))
        # The window manager names the active window before the X server
        # has moved the keyboard there; a key pressed in between is lost.
        wait_for("the keyboard in %r" % window, lambda: self.keyboard_window_id() == int(window.wid, 16))

    def keyboard_window_id(self):
        out = (self._quiet(["xdotool", "getwindowfocus"]) or "").strip()
        return int(out) if out.isdigit() else None

    def active_window_id(self):
        out = self._quiet(["xprop", "-root", "_NET_ACTIVE_WINDOW"]) or ""
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(match.group(1), 16) if match else None

    def tab_to(self, app, name, presses=20):
        """Presses Tab until the control named name has the focus."""
        for _ in range(presses):
            if focus_name(app) == name:
                return
            before = focus_path(app)
            self.keys("Tab")
            wait_for("the focus to move on from %r" % focus_name(app), lambda: focus_path(app) != before)
        check(focus_name(app) == name, "Tab never reached %r" % name)

    # --- the companion's windows, reached from the keyboard ---

    def open_viewer(self, app, main):
        """Opens the document viewer on the Readme from the main window's
        Help menu; gives the viewer's window and its text box."""
        self.activate(main)
        self.choose_from_menu(app, "h", "e")
        viewer = self.window_titled("Orvanta - ReadME.TXT")
        window = wait_top_level(app, "Orvanta - ReadME.TXT")
        box = wait_for("the viewer's text box", lambda: find_accessible(window, "ReadME.TXT", "text"))
        return viewer, box

    def show_install_section(self, app):
        """Tabs to the Install navigation button of the active main window
        and presses it, until its Create Diskettes button shows."""
        self.tab_to(app, "Install Orvanta")
        self.keys("Return")
        button = find_accessible(app, "Create Diskettes", "push button")
        wait_for("the Install section", lambda: showing(button))

    def open_write_dialog(self, app, main):
        """From the main window to the write dialog of Disk #0 by keys
        alone: the Install section, Alt+D, then Enter on Disk #0 in the
        selection dialog; gives the write dialog's window."""
        self.activate(main)
        self.show_install_section(app)
        self.keys("alt+d")
        self.window_titled("Orvanta - Create installation diskettes")
        wait_for("the focus on Disk #0", lambda: focus_name(app) == "Disk #0")
        self.keys("Return")
        return self.window_titled("Orvanta - Create diskette: Disk #0")

    def minimise(self, window):
        self.run("xdotool", "windowminimize", "--sync", window.wid)

    def choose_from_menu(self, app, menu_key, item_key):
        """Alt+menu_key, then item_key once the menu shows, as a person
        looks before pressing. On a loaded machine the menu has been seen
        to open and close again at once: with the accessibility bridge on,
        the toolkit hands each key press to the registry and takes it back
        later, while Alt+letter opens the menu at once, so the Alt comes
        back to a menu already open. A person then presses Alt+letter
        again, and so does this."""
        for _ in range(3):
            self.keys("alt+" + menu_key)
            if becomes_true(lambda: open_menu(app), seconds=PATIENCE / 6):
                break
        wait_for("the menu of Alt+%s to show" % menu_key, lambda: open_menu(app))
        self.keys(item_key)

    def keys(self, *keys):
        """Real key presses, to whichever window has the keyboard focus."""
        for key in keys:
            self.run("xdotool", "key", "--clearmodifiers", key)


# --- the accessibility tree ----------------------------------------------

def accessible_app(pid):
    import pyatspi

    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None
    return wait_for("process %d on the accessibility bus" % pid, find)


def walk(node, depth=0):
    """Every accessible below node, read afresh (no cached children)."""
    if node is None or depth > 40:
        return
    yield node
    try:
        node.clear_cache()
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def top_level(app, title):
    app.clear_cache()
    for index in range(app.childCount):
        child = app.getChildAtIndex(index)
        if child is not None and child.name == title:
            return child
    return None


def wait_top_level(app, title):
    return wait_for("the accessible window %r" % title, lambda: top_level(app, title))


def first_accessible(root, probe):
    """The first accessible below root that probe holds true of, or None;
    one that goes away while it is asked is passed over."""
    for node in walk(root):
        try:
            if probe(node):
                return node
        except Exception:
            continue
    return None


def find_accessible(root, name, role=None):
    return first_accessible(root, lambda node: node.name == name and (role is None or node.getRoleName() == role))


def showing(node):
    import pyatspi
    return node.getState().contains(pyatspi.STATE_SHOWING)


def open_menu(app):
    """The menu that shows, popped up from the menu bar, or None."""
    return first_accessible(app, lambda node: node.getRoleName() == "popup menu" and showing(node))


def focused(root):
    import pyatspi
    return first_accessible(root, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))


def focus_name(app):
    node = focused(app)
    return node.name if node is not None else None


def focus_path(app):
    node = focused(app)
    return node.path if node is not None else None


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def main(test):
    """Runs test(build_dir, source_dir, *rest) and turns the outcome into
    an exit status: 0 passed, 1 failed."""
    # A driver that is told to stop still stops what it started.
    def stop_on_signal(number, frame):
        raise SystemExit(128 + number)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, stop_on_signal)
    missing = missing_tools()
    if missing:
        print("missing: %s (tools/install-deps.sh installs them)" % ", ".join(missing))
        return 1
    try:
        test(*sys.argv[1:])
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    print("PASS")
    return 0
