#!/usr/bin/python3
"""At a higher resolution (dpi given) or scale factor, every window lies on
the screen, title bar and frame included.
Usage: windows_on_screen.py BUILD SOURCE DPI SCALE (SCALE "1": none)."""

import desktop as d


def expect_on_screen(session, title):
    window = session.window_titled(title)

    def inside():
        left, top, right, bottom = session.frame_rect(window)
        return left >= 0 and top >= 0 and right <= d.SCREEN_WIDTH and bottom <= d.SCREEN_HEIGHT
    # The window may move once the window manager has framed it.
    try:
        d.wait_for("%r inside the screen" % title, inside)
    except d.Failure:
        raise d.Failure("%r lies at %r, off the %dx%d screen" % (title, session.frame_rect(window),
                                                                d.SCREEN_WIDTH, d.SCREEN_HEIGHT))
    return window


def test(build_dir, source_dir, dpi, scale):
    scale = None if scale == "1" else scale
    with d.Desktop(build_dir, source_dir, dpi=int(dpi), scale=scale) as session:
        companion = session.start_companion(session.scratch_cd())
        app = d.accessible_app(companion.pid)
        main = expect_on_screen(session, "Orvanta")
        session.activate(main)
        session.choose_from_menu(app, "h", "e")
        expect_on_screen(session, "Orvanta - ReadME.TXT")
        session.activate(main)
        session.choose_from_menu(app, "h", "p")
        session.activate(expect_on_screen(session, "Orvanta - Product Information"))
        session.keys("alt+o")
        session.activate(main)
        session.show_install_section(app)
        session.keys("alt+d")
        session.activate(expect_on_screen(session, "Orvanta - Create installation diskettes"))
        session.keys("Return")
        expect_on_screen(session, "Orvanta - Create diskette: Disk #0")


if __name__ == "__main__":
    raise SystemExit(d.main(test))
