#!/usr/bin/env python3
"""ALT-G on this machine's manual pages, repeated to 1 GB.

    bench/goto_speed.py [--build-dir DIR] [--size BYTES] [--runs N]

Builds a help document of the manual pages (bench/manual_pages.py renders
them and keeps them in the build directory), every page once and then
again until the document has `--size` bytes; the topics of the second
round are named "name (2)", of the third "name (3)", and so on, so that
each has a name of its own. A second document holds the first 16 topics.

With the page cache warm, the packed viewer of a Release build runs in an
80x25 pseudo-terminal on each document: peak resident memory (VmHWM) at
start-up and after ALT-G, ALT-G's opening time (from the key to the count
in the window's title), each key of the last topic's name (from the key to
the last byte of the screen it changes), and ENTER going there. Then the
`benchmarks` binary times, on the large document ($ZEDIRU_GOTO_FILE), the
index built beside one read of the file (BM_GotoIndexOfFile), and the
filter for each of those keys ($ZEDIRU_GOTO_NAME, BM_GotoKeyOfFile) beside
a plain find of the same text in every name.
Prints medians; the ratios are what carries across machines.
"""

import argparse
import fcntl
import json
import os
import pickle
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
import manual_pages  # noqa: E402
import text_scan_speed  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SMALL_TOPICS = 16
QUIET = 0.05  # s without output that ends a screen's update


def topic_tails(cache):
    """(name, the heading's count byte and the topic's bytes after it) of
    every manual page's topic, in the document's order; kept in `cache`."""
    kept = os.path.join(cache, "goto_tails")
    if os.path.exists(kept):
        with open(kept, "rb") as source:
            return pickle.load(source)
    rendered = manual_pages.rendered(1 << 30, cache)
    tails = []
    for name, lines in manual_pages.topics(rendered):
        count = min(max(len(lines), 1), 255)
        count = 14 if count == 13 else count  # 13 would end the heading line
        tails.append((name, bytes([count]) + b"\r\n" + b"\r\n".join(lines) +
                      manual_pages.END + b"\r\n"))
    with open(kept, "wb") as out:
        pickle.dump(tails, out)
    return tails


def write_program(path, image, tails, size, most_topics):
    """The program file: the pages' topics, in rounds until `size` bytes
    or `most_topics` topics. Returns (topics, the last topic's name)."""
    topics, name = 0, b""
    with open(path, "wb") as out:
        out.write(image[:manual_pages.IMAGE_LIMIT].ljust(manual_pages.IMAGE_LIMIT, b"\0"))
        out.write(b"Manual pages of this machine\r\n")
        round_number = 1
        while out.tell() < size + manual_pages.IMAGE_LIMIT and topics < most_topics:
            for page, tail in tails:
                name = page if round_number == 1 else page + b" (%d)" % round_number
                out.write(manual_pages.HEADING + name + tail)
                topics += 1
                if out.tell() >= size + manual_pages.IMAGE_LIMIT or topics == most_topics:
                    break
            round_number += 1
    os.chmod(path, 0o700)
    return topics, name.decode()


def settle(master):
    """Reads until the screen has been quiet for QUIET s; the time of the
    last byte, and the bytes."""
    seen, last = b"", time.perf_counter()
    while True:
        ready, _, _ = select.select([master], [], [], QUIET)
        if not ready:
            return last, seen
        seen += os.read(master, 65536)
        last = time.perf_counter()


def run_viewer(program, topics, name):
    """Figures of one run of the viewer on `program`: peak kB at start-up,
    after ALT-G and after going; ALT-G's ms; each key's ms; reached."""
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.environ.update(TERM="xterm-256color")
        os.execv(program, [program])
    figures = {}
    ok, _ = text_scan_speed.read_until(master, b"Press ? for Help")
    settle(master)
    figures["start_kB"] = text_scan_speed.peak_of(pid)
    start = time.perf_counter()
    os.write(master, b"\x1bg")
    ok, _ = text_scan_speed.read_until(master, b" of %d " % topics)
    figures["open_ms"] = (time.perf_counter() - start) * 1000
    settle(master)
    figures["open_kB"] = text_scan_speed.peak_of(pid)
    keys = []
    for character in name:
        start = time.perf_counter()
        os.write(master, character.encode())
        last, _ = settle(master)
        keys.append((last - start) * 1000)
    figures["key_ms"] = keys
    os.write(master, b"\r")
    # The topic's name in the frame's title: the blank before it may go unsent.
    figures["reached"], _ = text_scan_speed.read_until(master, ("%s " % name).encode())
    settle(master)
    figures["end_kB"] = text_scan_speed.peak_of(pid)
    os.write(master, b"\x1bx")
    os.waitpid(pid, 0)
    os.close(master)
    return figures


def filter_rows(benchmarks, program, name):
    """(ms of the index built, ms of one read of the file) and, per key,
    (typed, ms of the filter, ms of the plain find, matches)."""
    env = dict(os.environ, ZEDIRU_GOTO_FILE=program, ZEDIRU_GOTO_NAME=name)
    out = subprocess.run(
        [benchmarks, "--benchmark_filter=OfFile|BM_ReadThroughFile",
         "--benchmark_repetitions=3", "--benchmark_format=json"],
        env=env, check=True, capture_output=True, text=True).stdout
    medians = {}
    for row in json.loads(out)["benchmarks"]:
        if row.get("aggregate_name") == "median":
            medians[row["run_name"]] = row
    rows = []
    for length in range(1, len(name) + 1):
        ours = medians["BM_GotoKeyOfFile/%d" % length]
        plain = medians["BM_FindKeyInEveryNameOfFile/%d" % length]
        rows.append((name[:length], ours["real_time"], plain["real_time"],
                     int(ours["matches"])))
    opening = (medians["BM_GotoIndexOfFile"]["real_time"],
               medians["BM_ReadThroughFile"]["real_time"])
    return opening, rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("--size", type=int, default=1 << 30)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    benchmarks = os.path.join(args.build_dir, "bench", "benchmarks")
    with open(os.path.join(args.build_dir, "ZEDIRU.exe"), "rb") as built:
        image = built.read(manual_pages.IMAGE_LIMIT)
    tails = topic_tails(os.path.join(args.build_dir, "bench", "manual_pages"))
    with tempfile.TemporaryDirectory() as directory:
        small = os.path.join(directory, "small.exe")
        large = os.path.join(directory, "large.exe")
        documents = [("%d topics" % SMALL_TOPICS, small) +
                     write_program(small, image, tails, args.size, SMALL_TOPICS)]
        topics, name = write_program(large, image, tails, args.size, args.size)
        documents.append(("%d topics, %d MB" % (topics, os.path.getsize(large) >> 20), large,
                          topics, name))
        subprocess.run(["cat", large], stdout=subprocess.DEVNULL)  # warm the cache
        print("medians of %d runs" % args.runs)
        print("| document | start-up peak kB | after ALT-G kB | after going kB | "
              "ALT-G opens, ms | slowest key, ms | median key, ms | reached |")
        print("|---|---|---|---|---|---|---|---|")
        for what, program, count, last in documents:
            runs = [run_viewer(program, count, last) for _ in range(args.runs)]

            def middle(key):
                return statistics.median(run[key] for run in runs)
            slowest = statistics.median(max(run["key_ms"]) for run in runs)
            typical = statistics.median(statistics.median(run["key_ms"]) for run in runs)
            print("| %s | %d | %d | %d | %.1f | %.1f | %.1f | %s |" %
                  (what, middle("start_kB"), middle("open_kB"), middle("end_kB"),
                   middle("open_ms"), slowest, typical, all(run["reached"] for run in runs)))
        opening, rows = filter_rows(benchmarks, large, name)
        print("the index built: %.1f ms, beside one read of the file through a 64 KB "
              "buffer: %.1f ms, ratio %.2f" % (opening[0], opening[1], opening[0] / opening[1]))
        print("typed `%s`, the last topic's name; the filter alone, ms:" % name)
        print("| typed | filter | plain find | ratio | listed |")
        print("|---|---|---|---|---|")
        for typed, ours, plain, matches in rows:
            print("| `%s` | %.2f | %.2f | %.1f | %d |" % (typed, ours, plain, ours / plain,
                                                         matches))


if __name__ == "__main__":
    main()
