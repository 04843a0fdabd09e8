#!/usr/bin/python3
"""From start-up to a written diskette by keyboard alone: Tab to the
Install picture, Enter, Alt+D, Disk #0, Continue. The bundled writer writes
the file that stands for drive A:, byte for byte the image; the write
dialog is modal to the window manager on the way. Escape then closes the
writer's finished window and the selection dialog, as their Close does."""

import filecmp
import os

import desktop as d


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        cd = session.scratch_cd()
        companion = session.start_companion(cd)
        app = d.accessible_app(companion.pid)
        main = session.window_titled("Orvanta")

        write_dialog = session.open_write_dialog(app, main)
        d.check("_NET_WM_STATE_MODAL" in session.net_wm_state(write_dialog),
                "the write dialog is not modal to the window manager: %r" % session.net_wm_state(write_dialog))
        d.wait_for("the focus on Continue", lambda: d.focus_name(app) == "Continue")
        session.keys("Return")
        session.wait_window_gone("Orvanta - Create diskette: Disk #0")

        writer_window = session.window_of_another(companion.pid)
        writer = d.accessible_app(writer_window.pid)
        progress = d.wait_for("the writer's progress bar",
                              lambda: next((n for n in d.walk(writer) if n.getRoleName() == "progress bar"), None))
        d.check(progress.name == "Progress", "the writer's progress bar is named %r" % progress.name)
        d.wait_for("the writer to finish", lambda: any(
            n.name == "Close" and d.showing(n) for n in d.walk(writer)))
        drive_a = os.path.join(cd, "scratch", "DRIVEA.IMG")
        d.check(os.path.exists(drive_a), "nothing was written to drive A:")
        d.check(filecmp.cmp(drive_a, os.path.join(cd, "DISKS", "DISK0.DSK"), shallow=False),
                "drive A: does not hold the image")
        session.activate(writer_window)
        session.keys("Escape")
        session.wait_window_gone(writer_window.title)
        d.check(companion.poll() is None, "the companion ended with the writer")

        selection = session.window_titled("Orvanta - Create installation diskettes")
        session.activate(selection)
        session.keys("Escape")
        session.wait_window_gone(selection.title)
        d.check(session.window_titled("Orvanta"), "the main window went with the selection dialog")


if __name__ == "__main__":
    raise SystemExit(d.main(test))
