#!/usr/bin/python3
"""What a screen reader hears of the viewer, listening to AT-SPI events as
one does: Down moves the caret line by line (a caret event at the start of
each line, the line then read whole), the text has real attribute runs, a
find's place found comes as a selection event on the text box, and the
find field's description says the line found or "Cannot find …"."""

import os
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
            said = event.source.description if "description" in event.type else None
            self.events.append((event.type, event.source.getRoleName(), event.source.name, event.detail1,
                                event.detail2, said))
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
                            "object:property-change:accessible-description")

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

        # Find: the place found is a selection event on the text box; the
        # field says the line found.
        word = b"BIOS"  # once in the readme, on its ninth line
        d.check(data.count(word) == 1, "the readme does not hold %r once" % word)
        listener.clear()
        session.keys("ctrl+f")
        find = session.window_titled("Find")
        session.activate(find)
        session.run("xdotool", "type", "--delay", "5", word.decode("ascii"))
        session.keys("Return")
        listener.wait("a selection event on the text box",
                      lambda e: e[0] == "object:text-selection-changed" and e[1] == "text")
        start, end = text.getSelection(0)
        d.check(data[start:end].lower() == word.lower(), "the selection holds %r" % data[start:end])
        described = listener.wait("the line found, described",
                                  lambda e: e[0] == "object:property-change:accessible-description" and e[5])
        d.check(word.decode("ascii") in described[-1][5], "the field says %r" % described[-1][5])

        listener.clear()
        session.run("xdotool", "key", "ctrl+a")
        session.run("xdotool", "type", "--delay", "5", "zebraquagga")
        session.keys("Return")
        listener.wait("Cannot find, described",
                      lambda e: e[0] == "object:property-change:accessible-description"
                      and e[5] == "Cannot find \u201czebraquagga\u201d.")
        listener.close()


if __name__ == "__main__":
    raise SystemExit(d.main(test))
