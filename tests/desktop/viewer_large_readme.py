#!/usr/bin/python3
"""The viewer under real use on large readmes, on a real X display where a
selection is also the X11 primary selection:

- find-after-copy: on a readme of about 2 MB, copy, find (which selects),
  find next again and again, copy again, find again; the program lives on
  and still shows the document;
- whole-text: on a readme at the size limit (128 MiB), a screen reader's
  request for the whole text (getText(0, -1)) is answered with a bounded
  piece, and the program is still on the accessibility bus afterwards,
  answering ranged requests exactly.

Run with "find-after-copy" or "whole-text" after the build and source
folders."""

import os

import desktop as d

LIMIT = 128 * 1024 * 1024
HANDED_OUT = 1 << 20  # the most characters one request hands out


def write_readme(cd, size):
    """DOCS/README.TXT (what READMETXT names) of `size` bytes: lines
    "Line N caf\xe9, a needle.\r\n" in Windows-1252."""
    lines = []
    total = 0
    number = 0
    while total < size:
        line = b"Line %d caf\xe9, a needle.\r\n" % number
        lines.append(line)
        total += len(line)
        number += 1
    data = b"".join(lines)[:size]
    with open(os.path.join(cd, "DOCS", "README.TXT"), "wb") as file:
        file.write(data)
    return data


def alive(companion, app, what):
    d.check(companion.poll() is None, "the program ended (status %s) %s" % (companion.returncode, what))
    app.clear_cache()
    d.check(app.childCount >= 1, "the program no longer answers on the accessibility bus %s" % what)


def find_after_copy(session, companion, app):
    data = write_readme(session.cd, 2 * 1000 * 1000)
    viewer, box = session.open_viewer(app, session.window_titled("Orvanta"))
    text = box.queryText()
    d.wait_for("the document in the box", lambda: text.characterCount == len(data))
    session.activate(viewer)
    session.keys("ctrl+a", "ctrl+c", "ctrl+Home")
    session.keys("ctrl+f")
    find = session.window_titled("Find")
    session.activate(find)
    session.run("xdotool", "type", "--delay", "5", "NEEDLE")
    session.keys("Return")
    for round in range(6):
        session.keys("F3", "F3")
        alive(companion, app, "after finding in round %d" % (round + 1))
        session.activate(viewer)
        session.keys("ctrl+c", "F3", "End")
        alive(companion, app, "after %d rounds of find and copy" % (round + 1))
        session.activate(find)
        session.keys("F3")
        alive(companion, app, "after %d rounds of find and copy" % (round + 1))
    start, end = text.getSelection(0)
    d.check(data[start:end] == b"needle", "the selection is %r, not a needle" % data[start:end])
    d.check(text.characterCount == len(data), "the box holds %d characters" % text.characterCount)
    d.check(text.getText(0, 20) == data[:20].decode("cp1252"), "the document's start reads %r" % text.getText(0, 20))


def whole_text(session, companion, app):
    data = write_readme(session.cd, LIMIT)
    _, box = session.open_viewer(app, session.window_titled("Orvanta"))
    text = box.queryText()
    d.wait_for("the document in the box", lambda: text.characterCount == LIMIT)
    whole = text.getText(0, -1)
    d.check(len(whole) == HANDED_OUT, "the whole-text request gave %d characters" % len(whole))
    d.check(whole == data[:HANDED_OUT].decode("cp1252"), "the whole-text request gave other text")
    alive(companion, app, "after the whole-text request")
    tail = text.getText(LIMIT - 100, LIMIT)
    d.check(tail == data[-100:].decode("cp1252"), "the last 100 characters read %r" % tail)
    middle = LIMIT // 2
    d.check(text.getText(middle, middle + 5000) == data[middle:middle + 5000].decode("cp1252"),
            "a range in the middle reads other text")
    alive(companion, app, "after ranged requests")


def test(build_dir, source_dir, case):
    cases = {"find-after-copy": find_after_copy, "whole-text": whole_text}
    d.check(case in cases, "no such case %r" % case)
    with d.Desktop(build_dir, source_dir) as session:
        session.cd = session.scratch_cd()
        companion = session.start_companion(session.cd)
        app = d.accessible_app(companion.pid)
        cases[case](session, companion, app)
        alive(companion, app, "at the end")


if __name__ == "__main__":
    raise SystemExit(d.main(test))
