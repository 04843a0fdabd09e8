#!/usr/bin/python3
"""The profile function against Wine's GetPrivateProfileStringA.

Builds the query program (profile_query.cpp) with MinGW, writes a corpus of
settings files (random ones of every line shape, and named cases, one or
more for each kind of file), asks every section and key of each through the
native query program and through the Windows one under Wine, and fails on
any answer that differs. Wine runs in a prefix of its own in a temporary
folder, without a display, and all questions go to one Wine process, since
Wine's start-up takes seconds.

Usage: profile_wine_differential_test.py NATIVE_QUERY_PROGRAM QUERY_SOURCE

Exits 77 (skipped) with the reason where MinGW or Wine is missing or Wine
cannot start. ORVWIN_PROFILE_SEED chooses another random corpus."""

import os
import random
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
RANDOM_FILES = 400

# There is no deliberate difference from Wine: every answer must agree. A
# file without a byte-order mark is always Windows-1252 here, whatever it
# holds; the Wine of Debian 12 agrees on every such file. Should a Wine read
# one as UTF-16 on a guess from its bytes (00 FF FE at its start, or UTF-16
# text without a mark), the named cases "no mark: ..." show it: that guess
# is not followed, since it turns a CD's settings into nothing at all.


def shown(data):
    """Bytes as printable ASCII for a message: never raw to the terminal."""
    return "".join(chr(b) if 32 <= b < 127 and b != 92 else "\\x%02x" % b for b in data)


# --- the corpus -----------------------------------------------------------

# Names as settings files hold them: the CD's own, short ones, names with
# spaces, punctuation, Windows-1252 letters (whose case is not folded) and,
# in Unicode files, characters that code page lacks.
NAMES = ["TEXTS", "DISKETTES", "READMEORV", "DISK0", "S", "K", "a b", "x.y", "Caf\u00e9", "CAF\u00c9",
         "\u0160ip", "\u0161IP", "\u00ff", "\u0178", "n;1", "#k", "k\u20ac", "A\u0100", "\u4e2d", ""]
UNICODE_ONLY = {"\u0100", "\u4e2d"}
VALUE_CHARS = ("abcXYZ019 .,;:\\/-_!#$%&()*+<>?@^`{|}~" "\t" "\u00e9\u00c9\u00ff\u20ac\u201c\u201d\u0160\u00a0"
               "\u00e0\u00fc\u00df")
UNICODE_VALUE_CHARS = "\u0100\u0101\u0142\u4e2d\u03a9\uff21\u2260\U0001F600\ufffd\u0080\u0081"
LINE_ENDS = ["\r\n", "\n", "\r", "\n\r", "\r\r\n"]
BLANKS = ["", " ", "  ", "\t", " \t ", "\x0b", "\x0c"]


def recase(rng, name):
    choice = rng.randrange(4)
    if choice == 0:
        return name.upper()
    if choice == 1:
        return name.lower()
    if choice == 2:
        return "".join(c.upper() if rng.randrange(2) else c.lower() for c in name)
    return name


def random_value(rng, unicode_file):
    chars = VALUE_CHARS + (UNICODE_VALUE_CHARS if unicode_file else "\x80\x81\x8d\x9d\xa0\xff")
    length = rng.choice([0, 1, 2, 3, 5, 8, 20, 60, 254, 255, 256, 300, 1000])
    value = "".join(rng.choice(chars) for _ in range(length))
    shape = rng.randrange(10)
    if shape == 0:
        value = '"' + value + '"'
    elif shape == 1:
        value = "'" + value + "'"
    elif shape == 2:
        value = '"' + value + "'"
    elif shape == 3:
        value = '"' + value
    elif shape == 4:
        value = value + "=more=" + value[:3]
    elif shape == 5 and not unicode_file:
        value = value[: length // 2] + rng.choice(["\x00", "\x1a"]) + value[length // 2:]
    return value


def random_line(rng, names, unicode_file):
    kind = rng.randrange(20)
    blank = lambda: rng.choice(BLANKS)
    if kind < 3:
        name = recase(rng, rng.choice(names))
        close = rng.choice(["]", "]", "]", "] ;c", "]x]", "", "]]"])
        return blank() + "[" + blank() + name + blank() + close + blank()
    if kind < 13:
        name = recase(rng, rng.choice(names))
        return blank() + name + blank() + "=" + blank() + random_value(rng, unicode_file) + blank()
    if kind < 15:
        return blank() + recase(rng, rng.choice(names)) + blank()  # a key without '='
    if kind < 17:
        return rng.choice([";", "#", "//"]) + recase(rng, rng.choice(names)) + "=" + random_value(rng, unicode_file)
    if kind < 18:
        return blank()
    if kind < 19:
        # Garbage: any byte of an ANSI file; in a Unicode file bytes that
        # are no UTF-8 (or lone surrogates in UTF-16) among ASCII.
        length = rng.randrange(1, 40)
        if not unicode_file:
            return "".join(chr(rng.randrange(256)) for _ in range(length))
        pieces = ["a", "=", "[", "]", "\x00"]
        return "".join(rng.choice(pieces + [chr(0xDC80 + rng.randrange(128))]) for _ in range(length))
    return "=" + random_value(rng, unicode_file)  # a key with the empty name


def random_file(rng):
    """One random settings file: (bytes, the names it uses, its encoding)."""
    encoding = rng.choice(["ansi"] * 5 + ["utf-8", "utf-16-le", "utf-16-be"])
    unicode_file = encoding != "ansi"
    names = rng.sample([n for n in NAMES if unicode_file or n not in UNICODE_ONLY], 6)
    lines = [random_line(rng, names, unicode_file) for _ in range(rng.randrange(1, 30))]
    text = ""
    for line in lines:
        text += line + rng.choice(LINE_ENDS)
    if rng.randrange(4) == 0:
        text = text.rstrip("\r\n")
    if rng.randrange(8) == 0:
        text += "\x1a"
    if encoding == "ansi":
        data = text.encode("latin-1", errors="replace")
        # An ANSI file must not begin as a marked one does, nor as one
        # that a Wine might guess to be UTF-16 (see the named cases).
        if data.startswith((b"\xff\xfe", b"\xfe\xff", b"\xef\xbb\xbf")) or data[1:3] in (b"\xff\xfe", b"\xfe\xff"):
            data = b"\r\n" + data
    else:
        data = {"utf-8": b"\xef\xbb\xbf", "utf-16-le": b"\xff\xfe", "utf-16-be": b"\xfe\xff"}[encoding]
        data += text.encode(encoding, errors="surrogateescape" if encoding == "utf-8" else "surrogatepass")
    return data, names, encoding


def asked_name(name, encoding):
    """A name as the ANSI function is asked it: Windows-1252 bytes."""
    return name.encode("cp1252", errors="replace") if encoding != "ansi" else name.encode("latin-1", errors="replace")


def random_questions(rng, names, encoding):
    questions = []
    for section in names + ["NOSUCH"]:
        for key in names + ["ABSENT"]:
            size = rng.choice([255] * 6 + [1, 2, 3, 4, 7, 16, 256, 1024])
            default = rng.choice([b""] * 6 + [b"def", b"d  ", b"  ", b'"q"', b"'", b"x\xe9"])
            asked_section = asked_name(recase(rng, section), encoding)
            asked_key = asked_name(recase(rng, key), encoding)
            if rng.randrange(8) == 0:
                asked_key = b" " + asked_key + b"\t"
            if rng.randrange(8) == 0:
                asked_section = b"\t" + asked_section + b"  "
            questions.append((asked_section, asked_key, default, size))
    return questions


def u16le(text):
    return b"\xff\xfe" + text.encode("utf-16-le", errors="surrogatepass")


def u16be(text):
    return b"\xfe\xff" + text.encode("utf-16-be", errors="surrogatepass")


def u8(text):
    return b"\xef\xbb\xbf" + text.encode("utf-8")


def all_sizes(section, key, sizes=(255, 1, 2, 3, 4, 5, 6)):
    return [(section, key, b"", size) for size in sizes]


# Named cases: (file, questions). A question is (section, key, default, size).
NAMED = {
    "UTF-16 LE with mark": (u16le("[S]\r\nK=caf\u00e9 \u20ac\r\n"), all_sizes(b"S", b"K")),
    "UTF-16 BE with mark": (u16be("[S]\r\nK=caf\u00e9 \u20ac\r\n"), all_sizes(b"S", b"K")),
    "UTF-16 LE, names in Windows-1252": (u16le("[Caf\u00e9]\nK\u00e9=1\n"), [(b"Caf\xe9", b"K\xe9", b"", 255),
                                                                            (b"CAF\xc9", b"k\xe9", b"", 255)]),
    "UTF-16 LE, characters the code page lacks": (u16le("[S]\nA=\u0100\u4e2d\U0001F600\uff21\u0080\u0081\n"),
                                                  all_sizes(b"S", b"A", (255, 3, 6, 7))),
    "UTF-16 LE, odd length": (u16le("[S]\nK=ab") + b"c", [(b"S", b"K", b"", 255)]),
    "UTF-16 LE, lone surrogates": (u16le("[S]\nK=a\ud800b\udc00c\n"), [(b"S", b"K", b"", 255)]),
    "UTF-16 LE, NUL in value": (u16le("[S]\nK=ab\x00cd\nL=w\n"), [(b"S", b"K", b"", 255), (b"S", b"L", b"", 255)]),
    "UTF-16 LE, only the mark": (b"\xff\xfe", [(b"S", b"K", b"dflt", 255)]),
    "UTF-16 LE, a second mark": (u16le("\ufeff[S]\nK=v\n[T]\nK=\ufeffw\n"),
                                 [(b"S", b"K", b"", 255), (b"T", b"K", b"", 255)]),
    "UTF-8 with mark": (u8("[S]\r\nK=caf\u00e9 \u20ac\r\n"), all_sizes(b"S", b"K")),
    "UTF-8 with mark, characters the code page lacks": (u8("[S]\nK=\u0100\u4e2d\U0001F600\u0142\n"),
                                                        all_sizes(b"S", b"K", (255, 2, 3, 5))),
    "UTF-8 with mark, broken sequences": (b"\xef\xbb\xbf[S]\nK=a\xc3b\xe2\x82c\xff\xfe\x80d\xed\xa0\x80e\nL=\xc3",
                                          [(b"S", b"K", b"", 255), (b"S", b"L", b"", 255)]),
    "UTF-8 with mark, overlong, too large, cut and surrogate sequences":
        (b"\xef\xbb\xbf[S]\nK=a\xc0\x80b\xe0\x80\x80c\xf4\x90\x80\x80d\xf0\x9f\x98e\xed\xa0\x80\xed\xb0\x80f"
         b"\xc2g\xe0\xa0h\xf0\x90\x80i\xed\x9f\xbfj\xee\x80\x80k\xf5\x80l\xf8\x88\x80\x80\x80m\n",
         [(b"S", b"K", b"", 255)]),
    "UTF-8 with mark, cut at the end of the file": (b"\xef\xbb\xbf[S]\nK=a\xe2x", [(b"S", b"K", b"", 255)]),
    "UTF-8 with mark, cut after two bytes at the end": (b"\xef\xbb\xbf[S]\nK=a\xf0\x9f", [(b"S", b"K", b"", 255)]),
    "UTF-8 with mark, cut lead before the line end": (b"\xef\xbb\xbf[S]\nK=a\xe2\nL=b\xf0\r\n",
                                                      [(b"S", b"K", b"", 255), (b"S", b"L", b"", 255)]),
    "UTF-8 with mark, only the mark": (b"\xef\xbb\xbf", [(b"S", b"K", b"dflt", 255)]),
    "no mark: UTF-8 bytes stay bytes": ("[S]\nK=caf\u00e9\n".encode("utf-8"), [(b"S", b"K", b"", 255)]),
    "no mark: high bytes": (b"[S]\nK=\x80\x81\x8d\x8f\x90\x9d\xa0\xff\n", [(b"S", b"K", b"", 255)]),
    "no mark: begins 00 FF FE": (b"\x00\xff\xfe\r\n[S]\r\nK=v\r\n", [(b"S", b"K", b"", 255)]),
    "no mark: UTF-16 text without its mark": ("[S]\r\nK=v\r\n".encode("utf-16-le"), [(b"S", b"K", b"d", 255),
                                                                                  (b"", b"K", b"", 255)]),
    "no mark: begins FF with one byte": (b"\xff", [(b"S", b"K", b"d", 255)]),
    "no mark: FF FE inside": (b"[S]\nK=\xff\xfe\x00x\n", [(b"S", b"K", b"", 255)]),
    "no mark: garbage before a section": (b"\x01\x02\xfe\xff\r\n[S]\r\nK=v\r\n", [(b"S", b"K", b"", 255)]),
    "key line without '=' before the same key": (b"[S]\nK\nK=v\nL=w\nL\n", [(b"S", b"K", b"dflt", 255),
                                                                         (b"S", b"L", b"", 255)]),
    "key line without '=', then the key in other case": (b"[S]\n k \nK=v\n", [(b"S", b"K", b"d", 255)]),
    "repeated section": (b"[S]\nA=1\n[T]\nK=t\n[s]\nK=2\nA=3\n", [(b"S", b"K", b"d", 255), (b"S", b"A", b"", 255)]),
    "repeated key": (b"[S]\nK=first\nk=second\n", [(b"S", b"K", b"", 255)]),
    "keys before any section": (b"K=x\n[S]\nL=y\n", [(b"", b"K", b"", 255), (b"S", b"K", b"d", 255),
                                                     (b" ", b"K", b"", 255)]),
    "header without ']'": (b"[S]\n[T\nK=v\n[T=u\n", [(b"S", b"K", b"", 255), (b"S", b"[T", b"", 255),
                                                    (b"T", b"K", b"", 255)]),
    "header with two ']'": (b"[a]b]\nK=v\n[c] ;x\nL=w\n", [(b"a]b", b"K", b"", 255), (b"a", b"K", b"", 255),
                                                         (b"c] ;x", b"L", b"", 255), (b"c", b"L", b"", 255)]),
    "comment lines": (b"[S]\n;K=c\n#L=c\nK=v\n", [(b"S", b"K", b"", 255), (b"S", b";K", b"", 255),
                                                 (b"S", b"#L", b"", 255)]),
    "white space and tabs": (b" \t[ S ]\t\n\t K \t=\t v w \t\x0b\x0c\n", [(b"S", b"K", b"", 255),
                                                                          (b" S ", b" K\t", b"", 255)]),
    "every line end": (b"[S]\rA=1\nB=2\r\nC=3\n\rD=4\r\r\nE=5", [(b"S", bytes([k]), b"", 255) for k in b"ABCDE"]),
    "NUL in names and values": (b"[S\x00T]\nK\x00L=1\nM=a\x00b\n\x00N=2\n", [(b"S", b"K", b"", 255),
                                                                        (b"S", b"M", b"", 255),
                                                                        (b"S\x00T", b"K", b"", 255)]),
    "Ctrl-Z": (b"[S]\r\nK=v\x1a\r\nL=\x1aw\x1a\r\n\x1a", [(b"S", b"K", b"", 255), (b"S", b"L", b"", 255)]),
    "Ctrl-Z in the middle of the file": (b"[S]\nK=v\n\x1a\nL=w\n", [(b"S", b"L", b"", 255)]),
    "quotes": (b"[S]\nA=\"a b\"\nB='a b'\nC=\"a b'\nD=\"\nE=''\nF=\" x \"\n",
               [(b"S", bytes([k]), b"", size) for k in b"ABCDEF" for size in (255, 2, 3, 4, 5)]),
    "defaults": (b"[S]\nK=\n", [(b"S", b"L", d, size) for d in (b"d  ", b"  ", b"\"q\"", b"'q", b" d ")
                                for size in (255, 2, 3)] + [(b"S", b"K", b"dflt", 255)]),
    "long value": (b"[S]\nK=" + b"v" * 5000 + b"\n", all_sizes(b"S", b"K", (255, 4999, 5000, 5001, 5002, 6000))),
    "long line without '='": (b"[S]\n" + b"k" * 70000 + b"\nK=v\n", [(b"S", b"K", b"", 255)]),
    "empty file": (b"", [(b"S", b"K", b"dflt", 255)]),
    "case of names": (b"[tExTs]\nReAdMeOrV=a\n[Caf\xe9]\n\x8a=1\n\xff=2\n",
                      [(b"TEXTS", b"READMEORV", b"", 255), (b"CAF\xc9", b"\x8a", b"", 255),
                       (b"Caf\xe9", b"\x9a", b"", 255), (b"Caf\xe9", b"\x9f", b"", 255),
                       (b"Caf\xe9", b"\xff", b"", 255)]),
}


# --- asking -----------------------------------------------------------------

def write_questions(folder, files):
    """Writes the corpus into folder and its questions file; returns the
    questions as (case name, file name, question) in the order asked."""
    asked = []
    lines = []
    for number, (case, data, questions) in enumerate(files):
        name = "f%04d.ini" % number
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
        for question in questions:
            section, key, default, size = question[:4]
            lines.append(".\\%s\t%s\t%s\t%s\t%d\n" % (name, section.hex(), key.hex(), default.hex() or "-", size))
            asked.append((case, name, question))
    with open(os.path.join(folder, "questions.txt"), "w") as out:
        out.writelines(lines)
    return asked


def answers_of(output):
    lines = output.decode("ascii", errors="replace").replace("\r", "").split("\n")
    if not lines or not lines[0].startswith("code page "):
        return None, []
    return lines[0], lines[1:]


def main(native_program, query_source):
    wine = shutil.which("wine")
    mingw = shutil.which("x86_64-w64-mingw32-g++")
    if not wine or not mingw:
        print("skipped: needs Wine and MinGW (the wine and g++-mingw-w64-x86-64 packages; make deps installs them)")
        return SKIP

    seed = int(os.environ.get("ORVWIN_PROFILE_SEED", "27"))
    rng = random.Random(seed)
    files = [("named: " + case, data, questions) for case, (data, questions) in NAMED.items()]
    for number in range(RANDOM_FILES):
        data, names, encoding = random_file(rng)
        files.append(("random %d (%s)" % (number, encoding), data, random_questions(rng, names, encoding)))

    scratch = tempfile.mkdtemp(prefix="orvwin-profile-wine-")
    prefix = os.path.join(scratch, "prefix")
    # No display, no menu entries on the user's desktop, no downloads of
    # Wine's .NET and HTML parts, and a home of its own, so that nothing
    # outside the temporary folder is touched.
    environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", DISPLAY="", WAYLAND_DISPLAY="",
                       HOME=scratch, XDG_CACHE_HOME=os.path.join(scratch, "cache"),
                       XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                       LC_ALL="C", LANG="C")
    try:
        work = os.path.join(scratch, "cd")
        os.mkdir(work)
        windows_program = os.path.join(scratch, "profile_query.exe")
        build = subprocess.run([mingw, "-O1", "-static", "-o", windows_program, query_source],
                               capture_output=True)
        if build.returncode != 0:
            print("MinGW cannot build the query program:\n" + shown(build.stderr))
            return 1
        asked = write_questions(work, files)

        native = subprocess.run([native_program, "questions.txt"], cwd=work, capture_output=True, timeout=600)
        native_code_page, native_answers = answers_of(native.stdout)
        if native.returncode != 0 or native_code_page is None:
            print("the native query program failed: " + shown(native.stderr))
            return 1
        try:
            windows = subprocess.run([wine, windows_program, "questions.txt"], cwd=work, capture_output=True,
                                     env=environment, timeout=600, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            print("skipped: Wine did not answer within 10 minutes")
            return SKIP
        code_page, wine_answers = answers_of(windows.stdout)
        if windows.returncode != 0 or code_page is None:
            print("skipped: Wine cannot start here (exit status %d): %s"
                  % (windows.returncode, shown(windows.stderr[-600:])))
            return SKIP
        if code_page != "code page 1252":
            print("skipped: Wine's ANSI code page is not 1252 here (%s)" % code_page)
            return SKIP

        failures = []
        compared = 0
        for index, (case, name, question) in enumerate(asked):
            ours = native_answers[index] if index < len(native_answers) else "<none>"
            theirs = wine_answers[index] if index < len(wine_answers) else "<none>"
            section, key, default, size = question[:4]
            where = "%s (%s) [%s] %s default %s size %d" % (case, name, shown(section), shown(key),
                                                            shown(default), size)
            compared += 1
            if ours != theirs:
                failures.append("%s: ours %s, Wine's %s" % (where, ours, theirs))

        print("compared %d answers with Wine's in %d files (seed %d)" % (compared, len(files), seed))
        for failure in failures[:60]:
            print("DIFFERS " + failure)
        if len(failures) > 60:
            print("... and %d more" % (len(failures) - 60))
        return 1 if failures else 0
    finally:
        wineserver = shutil.which("wineserver")
        if wineserver and os.path.isdir(prefix):
            # Only the server of this prefix: other Wine users keep theirs.
            subprocess.run([wineserver, "-k"], env=environment, capture_output=True, timeout=120)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
