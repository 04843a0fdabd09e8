"""The layers hold against the two forms of include that the compiler lets
through: a relative include that climbs out of its folder
("../main/frm_main.h" resolves from the including file's own folder,
whatever the target links), and a Qt header named with its module
(<QtWidgets/QWidget> resolves through Qt's common include folder, which
every Qt target has). It also checks what the compiler sees only when a
header is compiled in its own layer: each of a header's includes of the
project or of Qt must resolve with the include folders of that layer.

A file's layer is what the build gives it (compile_commands.json): a
source file's own compile commands; a header takes those of the source
file of the same name beside it, or else what every source file of its
folder has in common.

usage: include_check.py BUILD_DIR SOURCE_DIR [FILE...]
Without FILE, checks every C++ file of the project but the layer probes.
Prints one line per fault and exits 1 when there is one.
"""

import json
import os
import re
import sys

FOLDERS = ("src", "tests", "bench", "tools")
PROBES = os.path.join("tests", "layers")
SUFFIXES = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Qt\w+)/|^Q\w+$")


def include_folders(command):
    """The -I and -isystem folders of one compile command, in order."""
    words = command["arguments"] if "arguments" in command else command["command"].split()
    folders = []
    for i, word in enumerate(words):
        for flag in ("-I", "-isystem", "-iquote"):
            if word == flag and i + 1 < len(words):
                folders.append(words[i + 1])
            elif word.startswith(flag) and len(word) > len(flag) and flag != "-isystem":
                folders.append(word[len(flag):])
    return [os.path.normpath(os.path.join(command["directory"], f)) for f in folders]


def common(lists):
    """The folders that every list holds, in the first list's order."""
    if not lists:
        return []
    rest = [set(other) for other in lists[1:]]
    return [f for f in lists[0] if all(f in other for other in rest)]


class Layers:
    def __init__(self, build_dir):
        with open(os.path.join(build_dir, "compile_commands.json")) as f:
            commands = json.load(f)
        self.by_file = {}
        for command in commands:
            path = os.path.normpath(os.path.join(command["directory"], command["file"]))
            self.by_file.setdefault(path, []).append(include_folders(command))
        self.by_folder = {}
        for path, lists in self.by_file.items():
            self.by_folder.setdefault(os.path.dirname(path), []).extend(lists)

    def folders_of(self, path):
        """The include folders the build gives the file's layer; None when
        no file of its folder is built."""
        if path in self.by_file:
            return common(self.by_file[path])
        twin = os.path.splitext(path)[0] + ".cpp"
        if twin in self.by_file:
            return common(self.by_file[twin])
        lists = self.by_folder.get(os.path.dirname(path))
        return common(lists) if lists else None


def resolves(name, folders):
    return any(os.path.isfile(os.path.join(folder, name)) for folder in folders)


def check_file(path, layers, source_dir):
    faults = []
    shown = os.path.relpath(path, source_dir)
    folders = layers.folders_of(path)
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quote, name = match.groups()
        written = f"{quote}{name}{'>' if quote == '<' else quote}"
        where = f"{shown}:{number}: {written}"
        if ".." in re.split(r"[/\\]", name):
            faults.append(f"{where} climbs out of its folder: include it by its layer's path")
            continue
        qt = QT_HEADER.match(name)
        if qt and qt.group(1):
            module = qt.group(1)
            if folders is None or not any(os.path.basename(folder) == module for folder in folders):
                faults.append(f"{where} names Qt module {module}, which this layer does not link")
                continue
        if folders is None or path.endswith(".cpp") and path in layers.by_file:
            # The compiler has resolved this file's includes in its own layer.
            continue
        if quote == '"' and not name.endswith(".moc"):
            if not resolves(name, [os.path.dirname(path)] + folders):
                faults.append(f"{where} is not a header of this layer or of a layer it links")
        elif qt and not resolves(name, folders):
            faults.append(f"{where} is a header of a Qt module this layer does not link")
    return faults


def project_files(source_dir):
    for top in FOLDERS:
        for folder, subfolders, names in os.walk(os.path.join(source_dir, top)):
            subfolders.sort()
            if os.path.relpath(folder, source_dir) == PROBES:
                continue
            for name in sorted(names):
                if name.endswith(SUFFIXES):
                    yield os.path.join(folder, name)


def main(argv):
    if len(argv) < 3:
        print("usage: include_check.py BUILD_DIR SOURCE_DIR [FILE...]", file=sys.stderr)
        return 2
    build_dir, source_dir = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    layers = Layers(build_dir)
    files = [os.path.abspath(f) for f in argv[3:]] or list(project_files(source_dir))
    faults = [fault for path in files for fault in check_file(path, layers, source_dir)]
    for fault in faults:
        print(fault)
    print(f"{len(files)} files checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
