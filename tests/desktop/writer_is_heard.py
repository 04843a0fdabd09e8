#!/usr/bin/python3
"""The diskette writer as a screen reader hears it. Its window is a dialog
whose description is its message, and each new message is announced
(accessible-description changes) while the window is up: waiting for the
drive, asking for the diskette, the result, which the Close button that
takes the focus says again. A refused run is an alert that says why."""

import fcntl
import hashlib
import os
import time

import desktop as d

TITLE = "Orvanta - Write diskette DISK0.DSK to drive A:"


class Listener:
    """Every accessible-description change on the accessibility bus, with
    the source's role and description as they were when it came."""

    def __init__(self):
        import pyatspi
        self.heard = []
        pyatspi.Registry.registerEventListener(self._hear, "object:property-change:accessible-description")

    def _hear(self, event):
        try:
            self.heard.append((event.source.getRoleName(), event.source.name, event.source.description))
        except Exception:
            pass

    def pump_until(self, what, probe):
        from gi.repository import GLib
        context = GLib.MainContext.default()
        deadline = time.monotonic() + d.PATIENCE
        while True:
            while context.iteration(False):
                pass
            found = probe()
            if found:
                return found
            d.check(time.monotonic() < deadline, "timed out waiting for %s (heard %r)" % (what, self.heard))
            time.sleep(0.05)

    def announced(self, title, start):
        return [text for role, name, text in self.heard if name == title and text.startswith(start)]


def hold_lock(session, target):
    """Holds drive A:'s lock as another writer would, writing DISK9.DSK."""
    key = hashlib.sha256(os.fsencode(os.path.realpath(target))).hexdigest()[:24]
    path = os.path.join(session.env["XDG_RUNTIME_DIR"], "orvwin-diskwriter-file-%s.lock" % key)
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
    os.write(fd, b"DISK9.DSK")
    fcntl.flock(fd, fcntl.LOCK_EX)
    return path, fd


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        cd = session.scratch_cd()
        target = os.path.join(cd, "scratch", "DRIVEA.IMG")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as file:
            file.truncate(1474560)
        listener = Listener()

        # Another writer holds the drive: the window waits, and says so.
        lock_path, lock_fd = hold_lock(session, target)
        session.start_writer(cd, "DISKS\\DISK0.DSK", "A:")
        # The window is the run's, a child of the process started (it may
        # stay as the drive's keeper): found by its window's process.
        app = d.accessible_app(session.window_titled(TITLE).pid)
        window = d.wait_top_level(app, TITLE)
        d.check(window.getRoleName() == "dialog", "the writer's window reads as %r" % window.getRoleName())
        d.wait_for("the waiting message", lambda: window.description.startswith(
            "Waiting for drive A: to finish writing DISK9.DSK."))

        # The drive comes free: the question is announced.
        os.remove(lock_path)
        os.close(lock_fd)
        question = listener.pump_until("the question announced",
                                       lambda: listener.announced(TITLE, "Drive A: is free now."))
        d.check(len(question) == 1, "the question was announced %d times" % len(question))

        # Start: the result is announced last, and Close, which takes the
        # focus, says it again.
        session.activate(session.window_titled(TITLE))
        session.keys("alt+s")
        result = listener.pump_until("the result announced",
                                     lambda: listener.announced(TITLE, "DISK0.DSK was written to drive A:"))
        d.check(result[-1].endswith("You can take the diskette out."), "the result heard is %r" % result[-1])
        d.check(window.getRoleName() == "dialog", "the written window reads as %r" % window.getRoleName())
        close = d.wait_for("the focus on Close", lambda: d.focus_name(app) == "Close" and d.focused(app))
        d.check(close.description == result[-1], "Close says %r" % close.description)
        session.keys("Return")
        session.wait_window_gone(TITLE)

        # A refusal is an alert that says why.
        session.start_writer(cd, "DISKS\\MISSING.DSK", "A:")
        title = "Orvanta - Write diskette MISSING.DSK to drive A:"
        alert = d.wait_top_level(d.accessible_app(session.window_titled(title).pid), title)
        d.check(alert.getRoleName() == "alert", "the refused window reads as %r" % alert.getRoleName())
        d.check("does not exist" in alert.description, "the alert says %r" % alert.description)
        session.activate(session.window_titled(title))
        session.keys("Return")
        session.wait_window_gone(title)


if __name__ == "__main__":
    raise SystemExit(d.main(test))
