#!/usr/bin/python3
"""Each dialog names the window that opened it as its transient parent
(WM_TRANSIENT_FOR), so that the window manager keeps it above that window:
raising the diskette selection dialog leaves the modal write dialog above
it. No fixed-size window takes the maximized state when the window manager
is asked for it. And the opener does not own its dialogs: closing the main
window leaves them, the viewer and the program running, and the viewer
brings a main window back."""

import re

import desktop as d

MAIN = "Orvanta"
ABOUT = "Orvanta - Product Information"
SELECTION = "Orvanta - Create installation diskettes"
WRITE = "Orvanta - Create diskette: Disk #0"


def transient_for(session, window):
    out = session.run("xprop", "-id", window.wid, "WM_TRANSIENT_FOR")
    match = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(match.group(1), 16) if match else None


def expect_tied(session, dialog, opener):
    d.check(transient_for(session, dialog) == int(opener.wid, 16),
            "%r is transient for %s, not for %r (%s)" % (dialog.title, transient_for(session, dialog),
                                                      opener.title, opener.wid))


def stacking(session):
    out = session.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(wid, 16) for wid in re.findall(r"0x[0-9a-f]+", out)]


def visible_windows(session, pid):
    """The program's mapped windows, menus open included."""
    return set(session.run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split())


def wait_active(session, window):
    d.wait_for("%r to be active" % window.title, lambda: session.active_window_id() == int(window.wid, 16))


def geometry(session, window):
    info = session.run("xwininfo", "-id", window.wid)
    return tuple(int(re.search(pattern, info).group(1)) for pattern in (r"Width:\s+(\d+)", r"Height:\s+(\d+)"))


def expect_not_maximized(session, window):
    size = geometry(session, window)
    session.run("wmctrl", "-i", "-r", window.wid, "-b", "add,maximized_vert,maximized_horz")
    # Asked twice, the window manager has surely handled the first request.
    session.run("wmctrl", "-i", "-r", window.wid, "-b", "add,maximized_vert,maximized_horz")
    d.wait_for("%r back in its normal state" % window.title,
               lambda: not {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
               & session.net_wm_state(window) and geometry(session, window) == size)


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        companion = session.start_companion(session.scratch_cd())
        app = d.accessible_app(companion.pid)
        main = session.window_titled(MAIN)
        d.check(transient_for(session, main) is None, "the main window is transient for another window")
        expect_not_maximized(session, main)

        session.activate(main)
        session.choose_from_menu(app, "h", "p")
        about = session.window_titled(ABOUT)
        expect_tied(session, about, main)
        expect_not_maximized(session, about)

        session.activate(main)
        session.choose_from_menu(app, "h", "e")
        viewer = session.window_titled("Orvanta - ReadME.TXT")
        d.check(transient_for(session, viewer) is None, "the viewer, a window of its own, is transient")

        session.activate(main)
        session.show_install_section(app)
        session.keys("alt+d")
        selection = session.window_titled(SELECTION)
        expect_tied(session, selection, main)
        expect_not_maximized(session, selection)

        session.activate(selection)
        session.keys("Return")  # Disk #0
        write = session.window_titled(WRITE)
        expect_tied(session, write, selection)
        d.check("_NET_WM_STATE_MODAL" in session.net_wm_state(write), "the write dialog is not modal")
        expect_not_maximized(session, write)

        # Raised, the selection dialog still lies under its modal dialog.
        session.run("wmctrl", "-i", "-a", selection.wid)
        session.run("xdotool", "windowraise", selection.wid)
        order = d.wait_for("the stacking order", lambda: stacking(session))
        d.check(order.index(int(write.wid, 16)) > order.index(int(selection.wid, 16)),
                "the write dialog lies under the selection dialog: %r" % order)

        session.activate(write)
        session.keys("Tab", "Return")  # Cancel
        session.wait_window_gone(WRITE)

        # Closing the main window leaves its dialogs open.
        session.run("wmctrl", "-i", "-c", main.wid)
        session.wait_window_gone(MAIN)
        d.check(companion.poll() is None, "the program ended with the main window")
        titles = [window.title for window in session.windows()]
        d.check(ABOUT in titles and SELECTION in titles and viewer.title in titles,
                "open after the main window closed: %r" % titles)

        # The viewer brings it back: from its text box's context menu, opened
        # with a right click, its entry chosen by its access key; and with
        # Ctrl+M.
        session.activate(viewer)
        shown = visible_windows(session, companion.pid)
        session.run("xdotool", "mousemove", "--window", viewer.wid, "60", "60", "click", "3")
        d.wait_for("the viewer's context menu", lambda: visible_windows(session, companion.pid) - shown)
        session.keys("m")
        wait_active(session, session.window_titled(MAIN))
        session.run("wmctrl", "-i", "-c", session.window_titled(MAIN).wid)
        session.wait_window_gone(MAIN)
        session.activate(viewer)
        session.keys("ctrl+m")
        wait_active(session, session.window_titled(MAIN))
        d.check(companion.poll() is None, "the program ended")


if __name__ == "__main__":
    raise SystemExit(d.main(test))
