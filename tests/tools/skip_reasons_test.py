#!/usr/bin/python3
"""tools/skip_reasons.py on JUnit files as CTest 3.25 writes them: every
skipped test is named with its output, passed and failed tests are not.

Usage: skip_reasons_test.py SOURCE_DIR"""

import contextlib
import io
import os
import sys
import tempfile


def case(name, status, output, child=""):
    return '<testcase name="%s" classname="%s" time="0.01" status="%s">%s<system-out>%s</system-out></testcase>' % (
        name, name, status, child, output)


def skipped(name, output):
    return case(name, "notrun", output, '<skipped message="SKIP_RETURN_CODE=77"/>')


ROWS = [
    ("nothing skipped",
     [case("plain", "run", "PASS\n"), case("broken", "fail", "FAIL: bad\n", '<failure message=""/>')],
     ""),
    ("one skipped among others",
     [case("plain", "run", "PASS\n"), skipped("mounts", "skipped: needs root, for loop devices\n"),
      case("broken", "fail", "FAIL: bad\n", '<failure message=""/>')],
     "Skipped tests and the reason each gave:\n  mounts: skipped: needs root, for loop devices\n"),
    ("escaped text over several lines",
     [skipped("udisks", "SKIP: needs &lt;root&gt; &amp; \"udev\"\nCI runs it as root.\n"), skipped("other", "SKIP: no FUSE\n")],
     "Skipped tests and the reason each gave:\n  udisks: SKIP: needs <root> & \"udev\"\n    CI runs it as root.\n"
     "  other: SKIP: no FUSE\n"),
    ("skipped without output",
     [skipped("silent", "")],
     "Skipped tests and the reason each gave:\n  silent: (it printed no reason)\n"),
]


def main(source_dir):
    sys.path.insert(0, os.path.join(source_dir, "tools"))
    import skip_reasons

    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, cases, expected in ROWS:
            path = os.path.join(folder, "junit.xml")
            with open(path, "w", encoding="utf-8") as file:
                file.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="t" tests="%d">%s</testsuite>\n'
                           % (len(cases), "".join(cases)))
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                skip_reasons.main(path)
            if printed.getvalue() == expected:
                print("PASS: %s" % name)
            else:
                print("FAIL: %s: printed %r, not %r" % (name, printed.getvalue(), expected))
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
