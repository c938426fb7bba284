#!/usr/bin/env python3
"""The text search beside grep and ripgrep on 100 MB of real prose.

    bench/text_scan_speed.py [--build-dir DIR] [--runs N] [--no-memory] [--words N]

Builds a help document of this machine's manual pages (bench/manual_pages.py;
the rendered pages are kept in the build directory for the next run) as a
program file and as the plain text a reader sees of it. Then times, for
words of every frequency, with the page cache warm: the viewer's scan of
the program file (the `benchmarks` binary of a Release build,
BM_TextScanOfFile), the packed viewer in an 80x25 pseudo-terminal from
ENTER in its find window to the list on screen, `LC_ALL=C grep -c -F
[-i]` and `rg -c -F [-i]` (Debian package ripgrep) on the plain text, and
the read of the program file from the page cache through a 256 KB buffer,
the floor of any scan that reads it. The viewer, grep, rg and the read
take turns run by run, so that a busy spell of the machine falls on all
of them alike; each is given as its median with the lowest and highest.
Peak resident memory of the
scan, and of the viewer, is taken after searching 1 MB and 1 GB documents
of bench/compare's kind.
Prints medians; the ratios are what carries across machines.
"""

import argparse
import fcntl
import json
import os
import pty
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_documents  # noqa: E402
import manual_pages  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGE_LIMIT = 65563
WORD = "zanzibar"
EXACT = "Zanzibar"


def write_files(directory, size, image):
    document = os.path.join(directory, "doc%d.hlp" % size)
    text = os.path.join(directory, "doc%d.txt" % size)
    compare_documents.write(document, text, size)
    with open(document, "ab") as out:
        out.write(b"\x10RARE\x01\r\nA word found once: " + EXACT.encode() +
                  b".\x11\r\n")
    with open(text, "ab") as out:
        out.write(b"RARE\nA word found once: " + EXACT.encode() + b".\n")
    program = os.path.join(directory, "doc%d.exe" % size)
    with open(program, "wb") as out, open(document, "rb") as source:
        out.write(image)
        while True:
            chunk = source.read(1 << 24)
            if not chunk:
                break
            out.write(chunk)
    os.remove(document)
    os.chmod(program, 0o700)
    return program, text


def read_until(master, wanted, seen=b""):
    """Reads the terminal until `wanted` shows; False after 60 s of silence."""
    while wanted not in seen:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            return False, seen
        try:
            seen += os.read(master, 65536)
        except OSError:
            return False, seen
    return True, seen


def viewer_search(program):
    """(ms from ENTER to the list on screen, peak resident kB) of the
    viewer searching its document for the word."""
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.environ.update(TERM="xterm-256color")
        os.execv(program, [program])
    ok, _ = read_until(master, b"Press ? for Help")
    os.write(master, b"/")
    ok, _ = read_until(master, b"Find text")
    os.write(master, WORD.encode())
    ok, _ = read_until(master, WORD.encode())
    start = time.perf_counter()
    os.write(master, b"\r")
    ok, _ = read_until(master, b"1 match in 1 topic")
    elapsed = (time.perf_counter() - start) * 1000
    peak = peak_of(pid)
    os.write(master, b"\x1bx")
    os.waitpid(pid, 0)
    os.close(master)
    return (elapsed if ok else float("nan")), peak


def peak_of(pid):
    """The process's peak resident kB since its exec (VmHWM)."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def scan(benchmarks, program, word):
    """(median ms, peak resident kB) of the scan, in a process of its own."""
    env = dict(os.environ, ZEDIRU_SCAN_FILE=program, ZEDIRU_SCAN_WORD=word)
    out = subprocess.run(
        ["/usr/bin/env", benchmarks, "--benchmark_filter=BM_TextScanOfFile",
         "--benchmark_repetitions=5", "--benchmark_format=json"],
        env=env, check=True, capture_output=True, text=True).stdout
    rows = json.loads(out)["benchmarks"]
    times = [r["real_time"] for r in rows if r.get("run_type") == "iteration"]
    return statistics.median(times)


def peak_kb(benchmarks, program, word):
    """Peak resident kB of the scan's process, as it reports it."""
    env = dict(os.environ, ZEDIRU_SCAN_FILE=program, ZEDIRU_SCAN_WORD=word)
    out = subprocess.run(
        [benchmarks, "--benchmark_filter=BM_TextScanOfFile",
         "--benchmark_min_time=0.01", "--benchmark_format=json"],
        env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"][0]["peak_kB"]


def timed(argv):
    """ms of one run of `argv`, its output into a pipe: grep stops at the
    first match when it writes to /dev/null."""
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
    return (time.perf_counter() - start) * 1000


def read_file(path):
    """ms to read `path` from the page cache through a 256 KB buffer."""
    buffer = bytearray(1 << 18)
    start = time.perf_counter()
    with open(path, "rb", buffering=0) as source:
        while source.readinto(buffer):
            pass
    return (time.perf_counter() - start) * 1000


def alternated(runners, runs):
    """Each runner's times over `runs` rounds, the runners taking turns."""
    times = [[] for _ in runners]
    for _ in range(runs):
        for index, runner in enumerate(runners):
            times[index].append(runner())
    return times


def spread(times):
    """'median (lowest–highest)' of ms."""
    return "%.1f (%.1f–%.1f)" % (statistics.median(times), min(times), max(times))


# Words of every frequency in the manual pages: (what, phrase, exact case).
WORDS = [
    ("a word that is not there", "zebracorn", False),
    ("rare", "printer", False),
    ("a phrase with a blank", "signal handler", False),
    ("a word with a capital", "Copyright", True),
    ("common", "descriptor", False),
    ("very common", "the", False),
]


def viewer_find(program, word):
    """ms from ENTER in the viewer's find window to the list (or the
    message that nothing was found) on screen."""
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.environ.update(TERM="xterm-256color")
        os.execv(program, [program])
    read_until(master, b"Press ? for Help")
    os.write(master, b"/")
    read_until(master, b"Find text")
    os.write(master, word.encode())
    read_until(master, word.encode()[-3:])
    start = time.perf_counter()
    os.write(master, b"\r")
    seen = b""
    while b" topic" not in seen and b"Nothing found" not in seen:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            break
        seen += os.read(master, 65536)
    elapsed = (time.perf_counter() - start) * 1000
    os.write(master, b"\x1bx")
    os.waitpid(pid, 0)
    os.close(master)
    return elapsed


def man_page_rows(args, benchmarks, image, directory):
    """The words' rows on the manual pages' document, and its make-up."""
    program = os.path.join(directory, "manual_pages.exe")
    text = os.path.join(directory, "manual_pages.txt")
    cache = os.path.join(args.build_dir, "bench", "manual_pages")
    makeup = manual_pages.write(program, text, 100 << 20, image, cache)
    for path in (program, text):
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)  # warm the cache
    rows = []
    for what, word, exact in WORDS[:args.words]:
        flags = ["-c", "-F"] + ([] if exact else ["-i"])
        ours = scan(benchmarks, program, word)
        times = alternated([
            lambda: viewer_find(program, word),
            lambda: timed(["grep"] + flags + [word, text]),
            lambda: timed(["rg"] + flags + [word, text]),
            lambda: read_file(program),
        ], args.runs)
        rows.append((what, word, ours, times))
    os.remove(program)
    os.remove(text)
    return rows, makeup


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--words", type=int, default=len(WORDS),
                        help="time only the first N words")
    parser.add_argument("--no-memory", action="store_true",
                        help="leave out the 1 MB and 1 GB memory figures")
    args = parser.parse_args()
    benchmarks = os.path.join(args.build_dir, "bench", "benchmarks")
    with open(os.path.join(args.build_dir, "ZEDIRU.exe"), "rb") as built:
        image = built.read(IMAGE_LIMIT)
    with tempfile.TemporaryDirectory() as directory:
        rows, makeup = man_page_rows(args, benchmarks, image, directory)
        print("Manual pages of this machine: %(bytes)d bytes, %(topics)d topics, %(lines)d lines "
              "(%(blank_lines)d blank), %(highlights)d highlights, %(links)d links" % makeup)
        print("ms, median (lowest–highest) of %d alternated runs; the ratios are of "
              "the medians" % args.runs)
        print("| search | scan | viewer, ENTER to the list | grep | rg | read | "
              "viewer / grep | viewer / rg | viewer / read |")
        print("|---|---|---|---|---|---|---|---|---|")
        for what, word, ours, (viewer, grep, rg, read) in rows:
            middle = [statistics.median(t) for t in (viewer, grep, rg, read)]
            print("| %s `%s` | %.1f | %s | %s | %s | %s | %.2f | %.2f | %.2f |" %
                  (what, word, ours, spread(viewer), spread(grep), spread(rg), spread(read),
                   middle[0] / middle[1], middle[0] / middle[2], middle[0] / middle[3]))
        if args.no_memory:
            return
        small, _ = write_files(directory, 1 << 20, image)
        large, _ = write_files(directory, 1 << 30, image)
        small_kb = peak_kb(benchmarks, small, WORD)
        large_kb = peak_kb(benchmarks, large, WORD)
        viewer_small_kb = viewer_search(small)[1]
        viewer_large_kb = viewer_search(large)[1]
    print("peak resident of the scan: 1 MB %d kB, 1 GB %d kB, ratio %.3f" %
          (small_kb, large_kb, large_kb / small_kb))
    print("peak resident of the viewer after its search: 1 MB %d kB, 1 GB %d kB, ratio %.3f" %
          (viewer_small_kb, viewer_large_kb, viewer_large_kb / viewer_small_kb))


if __name__ == "__main__":
    main()
