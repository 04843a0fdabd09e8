#!/usr/bin/python3
"""A CD folder that every user may write to, whose orvwin.ini names a
program in it as the writer: Continue runs nothing, and a message names the
program and the folder, whether the folder is named on the command line
(`orvwin FOLDER`, as the desktop entry passes a dropped folder) or is the
folder the companion was started in."""

import os

import desktop as d

# Leaves a mark beside itself when it runs.
SCRIPT = b'#!/bin/sh\ntouch "$0.ran"\n'


def open_cd(session, name):
    cd = os.path.join(session.folder, name)
    os.makedirs(os.path.join(cd, "DISKS"))
    with open(os.path.join(cd, "orvwin.ini"), "wb") as file:
        file.write(b"[DISKETTES]\r\nDISK0=DISKS\\DISK0.DSK\r\nDISKWRITER=setup.exe\r\n")
    with open(os.path.join(cd, "DISKS", "DISK0.DSK"), "wb") as file:
        file.write(bytes(1474560))
    setup = os.path.join(cd, "setup.exe")
    with open(setup, "wb") as file:
        file.write(SCRIPT)
    os.chmod(setup, 0o755)
    os.chmod(cd, 0o777)
    return cd


def continue_refused(session, companion, cd):
    app = d.accessible_app(companion.pid)
    main = session.window_titled("Orvanta")
    write_dialog = session.open_write_dialog(app, main)
    d.wait_for("the focus on Continue", lambda: d.focus_name(app) == "Continue")
    session.keys("Return")

    message = d.wait_for("the message that the writer was not run", lambda: next(
        (node.name for node in d.walk(app) if "was not run" in (node.name or "")), None))
    expected = ('The diskette writer program "setup.exe" was not run, as it does not lie where only you and root '
                'can change it: the folder "%s" may be written to by every user.' % os.path.realpath(cd))
    d.check(expected in message, "the message reads %r, not %r" % (message, expected))
    d.check("The diskette was not written." in message, "the message does not say so: %r" % message)
    session.activate(session.message_box_of(write_dialog))
    session.keys("Return")
    session.wait_window_gone("Orvanta - Create diskette: Disk #0")
    d.check(not os.path.exists(os.path.join(cd, "setup.exe.ran")), "the folder's program ran")
    companion.terminate()
    companion.wait(20)


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        named = open_cd(session, "named-cd")
        continue_refused(session, session.start_companion(os.path.join(session.folder, "home"), named), named)
        current = open_cd(session, "current-cd")
        continue_refused(session, session.start_companion(current), current)


if __name__ == "__main__":
    raise SystemExit(d.main(test))
