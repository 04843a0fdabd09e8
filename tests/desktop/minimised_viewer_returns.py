#!/usr/bin/python3
"""A viewer that the user has minimised comes back for a readme command,
both for its own document and when it loads another one."""

import desktop as d


def expect_restored(session, title):
    viewer = session.window_titled(title)
    d.wait_for("%r to be restored (WM_STATE %s, %r)" % (title, session.wm_state(viewer), session.net_wm_state(viewer)),
               lambda: session.wm_state(viewer) == "Normal"
               and "_NET_WM_STATE_HIDDEN" not in session.net_wm_state(viewer))
    d.wait_for("%r to be active" % title, lambda: session.active_window_id() == int(viewer.wid, 16))
    return viewer


def minimise(session, viewer):
    session.minimise(viewer)
    d.wait_for("the viewer to be minimised", lambda: session.wm_state(viewer) == "Iconic"
               and "_NET_WM_STATE_HIDDEN" in session.net_wm_state(viewer))


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        companion = session.start_companion(session.scratch_cd())
        app = d.accessible_app(companion.pid)
        main = session.window_titled("Orvanta")
        session.activate(main)
        session.choose_from_menu(app, "h", "e")
        minimise(session, session.window_titled("Orvanta - ReadME.TXT"))

        session.activate(main)
        session.choose_from_menu(app, "h", "e")  # the document it shows
        minimise(session, expect_restored(session, "Orvanta - ReadME.TXT"))

        session.activate(main)
        session.choose_from_menu(app, "h", "a")  # another document, into the same viewer
        expect_restored(session, "Orvanta - ReadME.ADD")


if __name__ == "__main__":
    raise SystemExit(d.main(test))
