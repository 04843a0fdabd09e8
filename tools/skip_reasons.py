#!/usr/bin/python3
"""Prints each test that skipped with what it printed, its reason, from the
JUnit file CTest writes (--output-junit): CTest itself names a skipped test
but shows its output only for a failure, so whoever runs make test would not
see why a test did not run (root-only tests, run as an ordinary user).

Usage: skip_reasons.py JUNIT_FILE"""

import sys
import xml.etree.ElementTree as ElementTree


def skip_reasons(junit_file):
    """Yields (test name, its output) for every skipped test, in the file's order."""
    for case in ElementTree.parse(junit_file).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            output = case.findtext("system-out") or ""
            yield case.get("name"), output.strip() or "(it printed no reason)"


def main(junit_file):
    skipped = list(skip_reasons(junit_file))
    if skipped:
        print("Skipped tests and the reason each gave:")
        for name, reason in skipped:
            print("  %s: %s" % (name, reason.replace("\n", "\n    ")))


if __name__ == "__main__":
    main(sys.argv[1])
