#!/usr/bin/env python3
"""The text scan beside grep, ripgrep and less on the same 100 MB text.

    bench/text_search_speed.py [--build-dir DIR] [--runs N]

Writes the benchmark help document of bench/compare (many topics) with one
more topic holding a rare word at its end, as a program file and as plain
text, into a temporary directory. Then times, with the page cache warm:
the viewer's scan of the program file (the `benchmarks` binary of a
Release build, BM_TextScanOfFile), the packed viewer in an 80x25
pseudo-terminal from ENTER in its find window to the list on screen,
`LC_ALL=C grep -c -F [-i]` and
`rg -c -F [-i]` on the plain text, and `less` in an 80x25 pseudo-terminal
from its start until the screen shows the word found by `-p`. Peak
resident memory of the scan, and of the viewer, is taken after searching
1 MB and 1 GB documents.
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


def timed(argv, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C"))
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def less_search(text, runs):
    """ms from the start of less -i -p WORD until the screen shows the word."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        pid, master = pty.fork()
        if pid == 0:
            os.environ.update(TERM="xterm", LINES="25", COLUMNS="80", LESS="")
            os.execvp("less", ["less", "-i", "-p", WORD, text])
        seen = b""
        while EXACT.encode() not in seen:
            ready, _, _ = select.select([master], [], [], 60)
            if not ready:
                break
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
        times.append((time.perf_counter() - start) * 1000)
        os.write(master, b"q")
        os.waitpid(pid, 0)
        os.close(master)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    benchmarks = os.path.join(args.build_dir, "bench", "benchmarks")
    with open(os.path.join(args.build_dir, "ZEDIRU.exe"), "rb") as built:
        image = built.read(IMAGE_LIMIT)
    with tempfile.TemporaryDirectory() as directory:
        program, text = write_files(directory, 100 << 20, image)
        for path in (program, text):
            subprocess.run(["cat", path], stdout=subprocess.DEVNULL)  # warm the cache
        rows = []
        ours = scan(benchmarks, program, WORD)
        grep_i = timed(["grep", "-c", "-F", "-i", WORD, text], args.runs)
        rg_i = timed(["rg", "-c", "-F", "-i", WORD, text], args.runs)
        less = less_search(text, max(1, args.runs // 2))
        exact = scan(benchmarks, program, EXACT)
        grep = timed(["grep", "-c", "-F", EXACT, text], args.runs)
        viewer = statistics.median(viewer_search(program)[0] for _ in range(3))
        rows.append(("scan, case ignored", ours, None))
        rows.append(("viewer: ENTER to the list on screen", viewer, None))
        rows.append(("LC_ALL=C grep -c -F -i", grep_i, ours / grep_i))
        rows.append(("rg -c -F -i", rg_i, ours / rg_i))
        rows.append(("less -i -p, to the match on screen", less, ours / less))
        rows.append(("  the viewer beside less", less, viewer / less))
        rows.append(("  the viewer beside grep -i", grep_i, viewer / grep_i))
        rows.append(("scan, exact", exact, None))
        rows.append(("LC_ALL=C grep -c -F", grep, exact / grep))
        os.remove(program)
        os.remove(text)
        small, _ = write_files(directory, 1 << 20, image)
        large, _ = write_files(directory, 1 << 30, image)
        small_kb = peak_kb(benchmarks, small, WORD)
        large_kb = peak_kb(benchmarks, large, WORD)
        viewer_small_kb = viewer_search(small)[1]
        viewer_large_kb = viewer_search(large)[1]
    print("100 MB document, medians of %d runs" % args.runs)
    print("%-40s %10s %12s" % ("", "ms", "scan / this"))
    for name, ms, ratio in rows:
        print("%-40s %10.1f %12s" % (name, ms, "" if ratio is None else "%.3f" % ratio))
    print("peak resident of the scan: 1 MB %d kB, 1 GB %d kB, ratio %.3f" %
          (small_kb, large_kb, large_kb / small_kb))
    print("peak resident of the viewer after its search: 1 MB %d kB, 1 GB %d kB, ratio %.3f" %
          (viewer_small_kb, viewer_large_kb, viewer_large_kb / viewer_small_kb))


if __name__ == "__main__":
    main()
