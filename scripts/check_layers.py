#!/usr/bin/env python3
"""Checks that every folder under native/ includes only from the folders that
native/layers.txt allows it, so the layers stay as that table draws them.
Prints each include that breaks the table and fails; silent when all hold."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent / "native"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def read_table(path):
    allowed = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, sep, below = line.partition(":")
        if not sep:
            sys.exit(f"{path}:{number}: expected '<folder>: <folders it may include>'")
        allowed[folder.strip()] = set(below.split()) | {folder.strip()}
    return allowed


def main():
    table = ROOT / "layers.txt"
    allowed = read_table(table)
    problems = []
    for source in sorted(ROOT.rglob("*")):
        if source.suffix not in (".cc", ".h") or not source.is_file():
            continue
        folder = source.relative_to(ROOT).parts[0]
        name = source.relative_to(ROOT.parent)
        if folder not in allowed:
            problems.append(f"{name}: folder {folder}/ has no line in native/layers.txt")
            continue
        for number, line in enumerate(source.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if (ROOT / target).is_dir() and target not in allowed[folder]:
                may = ", ".join(sorted(allowed[folder] - {folder})) or "nothing outside itself"
                problems.append(f"{name}:{number}: {folder}/ includes {target}/ "
                                f"(native/layers.txt lets {folder}/ include {may})")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
