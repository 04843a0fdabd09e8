#!/usr/bin/python3
"""A readme on a mount that does not answer (a dead network server, say):
the viewer opens at once with an empty box while its read waits, the
program goes on answering (the main window opens the product information
dialog), and the viewer closes at the user's request. Once the mount gives
up, the program is still there, and the same readme then shows
"File not found !!". The stalled mount is a FUSE mount: as root in a
private mount namespace, as any other user through fusermount3."""

import os
import re
import sys

import desktop as d
import stalled_mount


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        mount = stalled_mount.StalledMount(os.path.join(session.folder, "stalled"))
        with mount:
            cd = session.scratch_cd()
            settings = os.path.join(cd, "orvwin.ini")
            with open(settings, "rb") as file:
                text = file.read()
            readme = os.fsencode(os.path.join(mount.folder, "DOCS", "README.TXT"))
            text = re.sub(rb"(?m)^READMETXT=.*$", lambda _: b"READMETXT=" + readme, text)
            with open(settings, "wb") as file:
                file.write(text)

            companion = session.start_companion(cd)
            app = d.accessible_app(companion.pid)
            main = session.window_titled("Orvanta")
            viewer, box = session.open_viewer(app, main)
            d.check(box.queryText().characterCount == 0, "the box shows something while the read waits")

            # The program answers meanwhile: another window opens and closes.
            session.activate(main)
            session.choose_from_menu(app, "h", "p")
            session.activate(session.window_titled("Orvanta - Product Information"))
            session.keys("alt+o")
            session.wait_window_gone("Orvanta - Product Information")

            # And the viewer closes, though its read still waits.
            session.activate(viewer)
            session.keys("alt+F4")
            session.wait_window_gone("Orvanta - ReadME.TXT")
            d.check(companion.poll() is None, "the program ended with the viewer")

            mount.release()
            session.activate(main)
            session.choose_from_menu(app, "h", "e")
            window = d.wait_top_level(app, "Orvanta - ReadME.TXT")
            box = d.wait_for("the viewer's text box", lambda: d.find_accessible(window, "ReadME.TXT", "text"))
            text = box.queryText()
            d.wait_for("File not found !!", lambda: text.getText(0, -1) == "File not found !!")
            d.check(companion.poll() is None, "the program ended")


if __name__ == "__main__":
    if not os.path.exists("/dev/fuse"):
        print("SKIP: this kernel offers no FUSE (/dev/fuse), of which the stalled mount is made")
        sys.exit(77)
    if os.geteuid() == 0:
        try:
            stalled_mount.enter_private_namespace()
        except stalled_mount.NoPrivateNamespace:
            print("SKIP: / is no mount of its own here (a plain chroot?), so no private mount namespace can be"
                  " made in which root mounts the stalled file system without it reaching the rest of the machine")
            sys.exit(77)
    raise SystemExit(d.main(test))
