#!/usr/bin/python3
"""Every window, opened from the keyboard, shows exactly its caption in its
title bar and reports its role to a screen reader, a dialog reads its
texts (those inside frames included); the navigation bar's labels and
pictures carry their section's name and an action that a screen reader can
invoke, the pictures as buttons to press, and a section chosen from the
keyboard takes the focus to its named panel, which holds its texts."""

import os

import pyatspi

import desktop as d

SECTIONS = ["Welcome", "Orvanta overview", "CD contents", "Installation planning", "Volume management",
            "Install Orvanta"]


def expect_window(session, app, title, role):
    window = session.window_titled(title)
    d.check(session.title_bar(window) == title,
            "title bar %r, caption %r" % (session.title_bar(window), title))
    accessible = d.wait_top_level(app, title)
    d.check(accessible.getRoleName() == role,
            "%r has the role %r, not %r" % (title, accessible.getRoleName(), role))
    return window, accessible


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        # A writer that is not there, so that Continue ends in a message box.
        cd = session.scratch_cd(writer=os.path.join(session.folder, "no-such-writer"))
        companion = session.start_companion(cd)
        app = d.accessible_app(companion.pid)
        main, main_accessible = expect_window(session, app, "Orvanta", "frame")

        for section in SECTIONS:
            # The section's label, its picture and (for most) its panel.
            named = [node for node in d.walk(main_accessible) if node.name == section]
            roles = sorted(node.getRoleName() for node in named)
            items = [node for node in named if node.getRoleName() != "panel"]
            d.check(sorted(node.getRoleName() for node in items) == ["label", "push button"],
                    "%r names %r, not a label and a push button" % (section, roles))
            for node in items:
                d.check("Press" in d.actions(node),
                        "%s %r offers only %r" % (node.getRoleName(), section, d.actions(node)))
            button = next(node for node in items if node.getRoleName() == "push button")
            d.check(button.getState().contains(pyatspi.STATE_FOCUSABLE), "the %r button takes no focus" % section)

        # Chosen from the keyboard, a section's button hands the focus to
        # its panel, which is named after it and holds its texts.
        session.activate(main)
        session.tab_to(app, "Install Orvanta")
        d.check(d.focused(app).getRoleName() == "push button", "Tab reached %s" % d.focused(app).getRoleName())
        session.keys("Return")
        panel = d.wait_for("the focus on the Install panel", lambda: next(
            (node for node in [d.focused(app)] if node is not None and node.getRoleName() == "panel"), None))
        d.check(panel.name == "Install Orvanta", "the focused panel is called %r" % panel.name)
        d.check(any(node.getRoleName() == "label" and "installing Orvanta" in node.name
                    for node in d.walk(panel)), "the Install panel holds no text of its section")
        d.check(d.find_accessible(main_accessible, "A space station in orbit above the Earth", "image"),
                "the welcome picture has no name")

        # The Install picture's action shows the Install section.
        install = [node for node in d.walk(main_accessible)
                   if node.name == "Install Orvanta" and node.getRoleName() == "push button"][0]
        install.queryAction().doAction(d.actions(install).index("Press"))
        button = d.find_accessible(main_accessible, "Create Diskettes", "push button")
        d.wait_for("the Install section", lambda: d.showing(button))

        session.activate(main)
        session.choose_from_menu(app, "h", "e")
        viewer, viewer_accessible = expect_window(session, app, "Orvanta - ReadME.TXT", "frame")
        d.check(d.find_accessible(viewer_accessible, "ReadME.TXT", "text"),
                "the viewer's text box is not named after its document")

        session.activate(main)
        session.choose_from_menu(app, "h", "p")
        about_window, about = expect_window(session, app, "Orvanta - Product Information", "dialog")
        d.check("Contact your Orvanta distributor" in about.description,
                "the product information reads %r" % about.description)
        session.activate(about_window)
        session.keys("alt+o")
        session.wait_window_gone("Orvanta - Product Information")

        session.activate(main)
        session.keys("alt+d")
        selection_window, selection = expect_window(session, app, "Orvanta - Create installation diskettes",
                                                    "dialog")
        # Read when it opens, with the labels outside frames: the frame's
        # title and its text.
        d.check("Why create diskettes ?" in selection.description
                and "Some older systems" in selection.description,
                "the selection dialog reads %r" % selection.description)
        session.activate(selection_window)
        session.keys("Return")  # Disk #0, the first button, has the focus
        write_dialog, _ = expect_window(session, app, "Orvanta - Create diskette: Disk #0", "dialog")
        session.activate(write_dialog)
        session.keys("Return")  # Continue: the writer cannot start
        box = session.message_box_of(write_dialog)
        d.check(session.title_bar(box) == "Orvanta - Create diskette: Disk #0",
                "the message box's title bar reads %r" % session.title_bar(box))
        roles = [node.getRoleName() for node in (app.getChildAtIndex(i) for i in range(app.childCount))
                 if node.name == "Orvanta - Create diskette: Disk #0"]
        d.check(roles == ["dialog", "dialog"], "the write dialog and its message box report %r" % roles)
        session.activate(box)
        session.keys("Return")
        session.wait_window_gone("Orvanta - Create diskette: Disk #0")


if __name__ == "__main__":
    raise SystemExit(d.main(test))
