#!/usr/bin/env python3
"""zedhelp import on Markdown made to break it: nesting far past any real
document's, words and files of many megabytes, bytes that are no text,
files that never end. Each runs in a child under an address-space and a
CPU-time limit and must end with its one finding and its exit status,
never a signal.

    tests/tools/markdown_hostile_test.py ZEDHELP
"""

import gzip
import os
import re
import resource
import subprocess
import sys
import tempfile

MEMORY = 2 << 30  # address space, bytes
CPU_SECONDS = 30

DEEP = 100_000
NESTED = r"warning: Markdown nested deeper than 16 levels: what lies deeper is written as plain text"


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))
    resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS))


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


def cases(work):
    """(what, path, exit status, the one finding or None)"""
    md = lambda name, data: write(os.path.join(work, name), data)  # noqa: E731
    sparse = os.path.join(work, "sparse.md")
    with open(sparse, "wb") as out:
        out.truncate(300 << 20)
    bomb = os.path.join(work, "bomb.md.gz")
    with gzip.open(bomb, "wb", compresslevel=9) as out:
        chunk = b"\n" * (1 << 20)
        for _ in range(300):
            out.write(chunk)
    fifo = os.path.join(work, "fifo.md")
    os.mkfifo(fifo)
    return [
        ("quotes nested 100,000 deep", md("quotes.md", b">" * DEEP + b" x\n"), 0, NESTED),
        ("list items nested 100,000 deep", md("items.md", b"- " * DEEP + b"x\n"), 0, NESTED),
        ("numbered items nested 100,000 deep", md("numbers.md", b"1. " * DEEP + b"x\n"), 0,
         NESTED),
        ("quotes in list items, 50,000 each", md("mixed.md", b"> - " * (DEEP // 2) + b"x\n"), 0,
         NESTED),
        ("emphasis nested 100,000 deep",
         md("stars.md", b"*" * DEEP + b"x" + b"*" * DEEP + b"\n"), 0, NESTED),
        ("images nested 50,000 deep",
         md("images.md", b"![" * (DEEP // 2) + b"x" + b"](y)" * (DEEP // 2) + b"\n"), 0, None),
        ("100,000 brackets around a link", md("brackets.md", b"[" * DEEP + b"x" + b"]" * DEEP +
                                              b"(y)\n"), 0, None),
        ("a word of 20 MB", md("word.md", b"x" * (20 << 20) + b"\n"), 0, None),
        ("a code line of 20 MB", md("code.md", b"```\n" + b"x" * (20 << 20) + b"\n```\n"), 0,
         r"code.md:1:1: warning: a code line of more than 4096 characters goes on in the next"),
        ("Latin-1 text", md("latin1.md", b"# Caf\xe9\n"), 1,
         r"latin1.md:1:6: error: this is not UTF-8 text: byte 0xE9 here"),
        ("a file past 256 MiB", sparse, 1, r"error: more than 256 MiB of Markdown"),
        ("gzip that inflates past 256 MiB", bomb, 1, r"error: more than 256 MiB of Markdown"),
        ("20 MB of one-letter lines, a tree past the memory there is",
         md("lines.md", b"a\n" * (10 << 20)), 2,
         r"zedhelp: .*lines.md: reading this Markdown takes more than 4 GiB of memory"),
        ("a file that never ends", "/proc/self/pagemap", 1,
         r"error: this is not UTF-8 text: a NUL byte here"),
        ("a device", "/dev/zero", 2, r"cannot read /dev/zero: not a regular file"),
        ("a FIFO no one writes", fifo, 2, r"cannot read .*fifo.md: not a regular file"),
    ]


def finding_lines(stderr):
    # The count line each file's findings end with is no finding itself.
    return [line for line in stderr.splitlines()
            if line and not re.search(r": \d+ errors?, \d+ warnings?$", line)]


def main():
    zedhelp = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="markdown_hostile.") as work:
        for what, path, status, finding in cases(work):
            child = subprocess.run([zedhelp, "import", path, "-o", os.path.join(work, "out.zhs")],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   preexec_fn=limited, timeout=300)
            stderr = child.stderr.decode("utf-8", "replace")
            lines = finding_lines(stderr)
            wanted = [] if finding is None else [finding]
            problems = []
            if child.returncode < 0:
                problems.append(f"killed by signal {-child.returncode}")
            elif child.returncode != status:
                problems.append(f"exit status {child.returncode}, not {status}")
            if len(lines) != len(wanted) or any(not re.search(w, l) for w, l in zip(wanted, lines)):
                problems.append(f"findings {lines!r}, wanted one like {wanted!r}")
            print(("FAIL " if problems else "ok   ") + what + ("; " + "; ".join(problems)
                                                          if problems else ""))
            failures += bool(problems)
    print(f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
