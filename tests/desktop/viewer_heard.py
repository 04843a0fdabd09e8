#!/usr/bin/python3
"""What a screen reader hears of the viewer, listening to AT-SPI events as
one does: Down moves the caret line by line (a caret event at the start of
each line, the line then read whole), the text has real attribute runs, a
find's place found comes as a selection event on the text box, and a
notification, which a screen reader speaks wherever the focus is, says
the line found (its number and its text: F3 on another line sounds
different) or "Cannot find …"."""

import bisect
import os
import re
import time

import desktop as d


class Listener:
    """AT-SPI events of the given types from the process pid, as they come."""

    def __init__(self, pid, *types):
        import pyatspi
        self.pid = pid
        self.types = types
        self.events = []
        pyatspi.Registry.registerEventListener(self._heard, *types)
        # The program learns of the listener from the registry: give it
        # the time to start sending.
        self.pump(1.0)

    def _heard(self, event):
        try:
            if event.source.get_process_id() != self.pid:
                return
            self.events.append((event.type, event.source.getRoleName(), event.source.name, event.detail1,
                                event.detail2))
        except Exception:
            pass

    @staticmethod
    def pump(seconds):
        from gi.repository import GLib
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def wait(self, what, probe):
        deadline = time.monotonic() + d.PATIENCE
        while True:
            self.pump(0.05)
            found = [event for event in self.events if probe(event)]
            if found:
                return found
            if time.monotonic() > deadline:
                raise d.Failure("no %s among %r" % (what, self.events[-20:]))

    def clear(self):
        self.pump(0.2)
        self.events = []

    def close(self):
        import pyatspi
        pyatspi.Registry.deregisterEventListener(self._heard, *self.types)


def line_starts(data):
    starts = [0]
    index = 0
    while index < len(data):
        if data[index:index + 2] == b"\r\n":
            index += 2
            starts.append(index)
        elif data[index:index + 1] in (b"\r", b"\n"):
            index += 1
            starts.append(index)
        else:
            index += 1
    return starts


def test(build_dir, source_dir):
    with d.Desktop(build_dir, source_dir) as session:
        cd = session.scratch_cd()
        with open(os.path.join(cd, "DOCS", "README.TXT"), "rb") as file:
            data = file.read()
        starts = line_starts(data)
        companion = session.start_companion(cd)
        app = d.accessible_app(companion.pid)
        listener = Listener(companion.pid, "object:text-caret-moved", "object:text-selection-changed",
                            "object:state-changed:showing")

        viewer, box = session.open_viewer(app, session.window_titled("Orvanta"))
        text = box.queryText()
        d.wait_for("the document in the box", lambda: text.characterCount == len(data))
        session.activate(viewer)
        d.wait_for("the focus on the text box", lambda: d.focus_name(app) == "ReadME.TXT")

        # Down, three times: the caret at the start of each next line.
        listener.clear()
        heard_lines = []
        for line in (1, 2, 3):
            session.keys("Down")
            moved = listener.wait("caret move to line %d" % line,
                                  lambda e: e[0] == "object:text-caret-moved" and e[3] == starts[line])
            d.check(moved[-1][1] == "text", "the caret move came from a %r" % moved[-1][1])
            heard, start, end = text.getTextAtOffset(starts[line], 4)  # TEXT_BOUNDARY_LINE_START
            heard_lines.append(heard)
            d.check(start == starts[line] and end == starts[line + 1],
                    "line %d read as [%d, %d), not [%d, %d)" % (line, start, end, starts[line], starts[line + 1]))
        expected = [data[starts[i]:starts[i + 1]].decode("cp1252") for i in (1, 2, 3)]
        d.check(heard_lines == expected, "the lines read %r, not %r" % (heard_lines, expected))

        # The text's attributes: a real run, not an empty one.
        for offset in (0, starts[1] - 3):
            attributes, start, end = text.getAttributeRun(offset, False)
            d.check(start <= offset < end, "the attribute run at %d is [%d, %d)" % (offset, start, end))
            d.check(end - start == len(data), "the run at %d is [%d, %d), not all the text" % (offset, start, end))

        # Find: the place found is a selection event on the text box, and
        # a notification shows with its line.
        # The search goes on from the caret, on the fourth line now: the
        # first two places after it are on two lines.
        word = b"the"
        places = [m.start() for m in re.finditer(re.escape(word), data.lower()) if m.start() >= starts[3]]
        lines = [bisect.bisect_right(starts, place) - 1 for place in places[:2]]
        d.check(len(lines) == 2 and lines[0] != lines[1], "the places of %r are on lines %r" % (word, lines))

        def line_text(index):
            return data[starts[index]:starts[index + 1]].decode("cp1252").rstrip("\r\n")

        def announced(what, probe):
            found = listener.wait(what, lambda e: e[0] == "object:state-changed:showing" and e[1] == "notification"
                                  and e[3] == 1 and probe(e[2]))
            return found[-1][2]

        listener.clear()
        session.keys("ctrl+f")
        find = session.window_titled("Find")
        session.activate(find)
        session.run("xdotool", "type", "--delay", "5", word.decode("ascii"))
        session.keys("Return")
        listener.wait("a selection event on the text box",
                      lambda e: e[0] == "object:text-selection-changed" and e[1] == "text")
        start, end = text.getSelection(0)
        d.check(data[start:end].lower() == word, "the selection holds %r" % data[start:end])
        heard = announced("the first line found", lambda name: name.startswith("Line %d." % (lines[0] + 1)))
        d.check(line_text(lines[0]).strip() in heard, "the first place is heard as %r" % heard)

        # F3, in the find window as in the view: the next line, heard.
        listener.clear()
        session.keys("F3")
        heard = announced("the next line found", lambda name: name.startswith("Line %d." % (lines[1] + 1)))
        d.check(line_text(lines[1]).strip() in heard, "the next place is heard as %r" % heard)

        listener.clear()
        session.run("xdotool", "key", "ctrl+a")
        session.run("xdotool", "type", "--delay", "5", "zebraquagga")
        session.keys("Return")
        announced("Cannot find", lambda name: name == "Cannot find \u201czebraquagga\u201d.")

        # Closing the find window and opening it again does not have the
        # last result heard again.
        listener.clear()
        session.keys("Escape")
        session.wait_window_gone("Find")
        session.activate(viewer)
        session.keys("ctrl+f")
        session.activate(session.window_titled("Find"))
        listener.pump(1.0)
        again = [e for e in listener.events if e[1] == "notification" and e[2]]
        d.check(not again, "heard again on closing and opening the find window: %r" % again)
        listener.close()


if __name__ == "__main__":
    raise SystemExit(d.main(test))
