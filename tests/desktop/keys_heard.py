#!/usr/bin/python3
"""What the keyboard does and what a screen reader hears of it, listening to
AT-SPI events as one does: a section chosen from the Help menu takes the
focus to its panel; Product Information's only Tab stop is its named OK;
Escape closes the dialogs as their Close does, and the write dialog starts
nothing then; in the viewer every usual zoom key, as a US keyboard types
it, changes the text size and the size reached is announced, down to a
readable limit; Ctrl+Home has the first line announced."""

import os

import desktop as d
from viewer_heard import Listener

ABOUT = "Orvanta - Product Information"
SELECTION = "Orvanta - Create installation diskettes"
WRITE = "Orvanta - Create diskette: Disk #0"


def announced(listener, what, probe):
    """The name of the notification shown that probe accepts."""
    found = listener.wait(what, lambda e: e[0] == "object:state-changed:showing" and e[1] == "notification"
                          and e[3] == 1 and probe(e[2]))
    return found[-1][2]


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        # A writer that is not there: a write dialog that started it would
        # say so in a message box.
        cd = session.scratch_cd(writer=os.path.join(session.folder, "no-such-writer"))
        companion = session.start_companion(cd)
        app = d.accessible_app(companion.pid)
        main = session.window_titled("Orvanta")

        # The Help menu's sections, chosen from the keyboard: the focus on
        # the panel shown, named after its section.
        for key, section in (("n", "Installation planning"), ("c", "CD contents"), ("l", "Volume management")):
            session.activate(main)
            session.choose_from_menu(app, "h", key)
            d.wait_for("the focus on the %s panel (have %r)" % (section, d.focus_name(app)), lambda: (
                d.focused(app) is not None and d.focused(app).getRoleName() == "panel"
                and d.focus_name(app) == section))

        # Product Information: Tab stops only at named controls, and
        # Escape closes it.
        session.activate(main)
        session.choose_from_menu(app, "h", "p")
        about = session.window_titled(ABOUT)
        session.activate(about)
        stops = []
        for _ in range(4):
            node = d.wait_for("a focused control", lambda: d.focused(app))
            stops.append((node.getRoleName(), node.name))
            before = node.path
            session.keys("Tab")
            # Tab stays on the one stop there is: give it a few seconds to
            # move on, and count the stop once if it does not.
            if not d.becomes_true(lambda: d.focus_path(app) not in (None, before), seconds=3):
                break
        d.check(all(name for _, name in stops), "Product Information has nameless Tab stops: %r" % stops)
        d.check({stop for stop in stops} == {("push button", "OK")}, "its Tab stops are %r" % stops)
        session.keys("Escape")
        session.wait_window_gone(ABOUT)

        # The selection dialog and the write dialog close on Escape; the
        # write dialog starts nothing then (no message box comes).
        session.activate(main)
        session.show_install_section(app)
        session.keys("alt+d")
        selection = session.window_titled(SELECTION)
        d.wait_for("the focus on Disk #0", lambda: d.focus_name(app) == "Disk #0")
        session.keys("Return")
        session.window_titled(WRITE)
        d.wait_for("the focus on Continue", lambda: d.focus_name(app) == "Continue")
        session.keys("Escape")
        session.wait_window_gone(WRITE)
        d.check(sum(w.title == WRITE for w in session.windows()) == 0, "a message box came after Escape")
        session.activate(selection)
        session.keys("Escape")
        session.wait_window_gone(SELECTION)
        d.check(companion.poll() is None, "the program ended")
        d.check(session.window_titled("Orvanta"), "the main window closed too")

        # Zoom in the viewer, the keys as a US keyboard types them.
        listener = Listener(companion.pid, "object:state-changed:showing")
        viewer, box = session.open_viewer(app, main)
        session.activate(viewer)
        d.wait_for("the focus on the text box", lambda: d.focus_name(app) == "ReadME.TXT")
        text = box.queryText()

        def size():
            attributes = text.getAttributeRun(0, False)[0]
            if isinstance(attributes, str):
                attributes = attributes.split(";")
            pairs = dict(part.strip().split(":", 1) for part in attributes if ":" in part)
            d.check("size" in pairs, "the text's attributes are %r" % (attributes,))
            return float(pairs["size"].strip().rstrip("pt"))

        own = size()
        expected = own
        for key, step in (("ctrl+shift+equal", 1), ("ctrl+equal", 1), ("ctrl+KP_Add", 1), ("ctrl+minus", -1),
                          ("ctrl+KP_Subtract", -1), ("ctrl+shift+equal", 1), ("ctrl+0", 0)):
            expected = own if step == 0 else expected + step
            listener.clear()
            session.run("xdotool", "key", key)
            said = "Text size %s points" % ("%g" % expected)
            announced(listener, "%r heard after %s" % (said, key), lambda name: name == said)
            d.check(size() == expected, "after %s the text is %g points, not %g" % (key, size(), expected))

        # Smaller, down to a size that still reads: within a point of 8.
        for _ in range(12):
            session.run("xdotool", "key", "ctrl+minus")
        listener.clear()
        session.run("xdotool", "key", "ctrl+minus")
        heard = announced(listener, "the smallest size", lambda name: name.endswith(", the smallest"))
        smallest = size()
        d.check(min(own, 8) <= smallest < min(own, 8) + 1, "the text goes down to %g points" % smallest)
        d.check(heard == "Text size %g points, the smallest" % smallest, "heard %r" % heard)

        # Ctrl+Home: the first line heard whole.
        session.keys("Down", "Down")
        listener.clear()
        session.run("xdotool", "key", "ctrl+Home")
        first = text.getTextAtOffset(0, 4)[0].rstrip("\r\n")  # TEXT_BOUNDARY_LINE_START
        announced(listener, "the first line", lambda name: name == first)
        listener.close()


if __name__ == "__main__":
    raise SystemExit(d.main(test))
