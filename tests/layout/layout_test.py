#!/usr/bin/env python3
"""Every #include of the code follows the rooms' table, cmake/rooms.txt.

Includes are written from the repository's root, so an include path alone
cannot keep the rooms apart: this reads each file of each room and fails on
an include of a room that its room may not use, or of a folder that is no
room. A folder of sources that the table does not name fails too, so that
no new room escapes the rule.

    layout_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

FLOORS = ("format", "console", "mouse", "help", "tools")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_table(root):
    uses = {}
    for line in (root / "cmake" / "rooms.txt").read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        folder, _library, *used = line.split()
        uses[folder] = set(used)
    return uses


def room_of(folder, uses):
    """The room that holds files of `folder`, or None."""
    return folder if folder in uses else None


def main():
    root = pathlib.Path(sys.argv[1])
    uses = read_table(root)
    faults = []
    for floor in FLOORS:
        for path in sorted((root / floor).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            relative = path.relative_to(root)
            room = room_of(relative.parent.as_posix(), uses)
            if room is None:
                faults.append(f"{relative}: its folder is no room of cmake/rooms.txt")
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                included = pathlib.PurePosixPath(match.group(1))
                if included.parts[0] not in FLOORS:
                    continue  # a system or third-party header
                target = room_of(included.parent.as_posix(), uses)
                line = text.count("\n", 0, match.start()) + 1
                if target is None:
                    faults.append(f"{relative}:{line}: includes {included}, in no room")
                elif target != room and target not in uses[room]:
                    faults.append(f"{relative}:{line}: {room} may not include {included} "
                                  f"({target} is not among the rooms it may use)")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
