#!/usr/bin/env python3
"""Size, time and peak memory of `zedhelp export --html` in each look, and
of another zedhelp's export (an earlier build) beside them, on one source.

    bench/site_compare.py SOURCE ZEDHELP [OTHER_ZEDHELP] [--runs N]

Each export goes to a fresh folder and is run N times (3 by default); the
best time and the least peak are kept. The site's size is the bytes of
its files, as `du -b` counts them.
"""

import argparse
import os
import shutil
import subprocess
import tempfile
import time


def run(command):
    """Seconds and peak resident bytes of one run of `command`."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{' '.join(command)} failed")
    return time.perf_counter() - start, usage.ru_maxrss * 1024


def site_bytes(folder):
    total, files = 0, 0
    for root, _, names in os.walk(folder):
        for name in names:
            total += os.path.getsize(os.path.join(root, name))
            files += 1
    return total, files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source")
    parser.add_argument("zedhelp")
    parser.add_argument("other", nargs="?")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    cases = [("document look", args.zedhelp, []),
             ("terminal look", args.zedhelp, ["--look", "terminal"])]
    if args.other:
        cases.append(("the other build", args.other, []))
    work = tempfile.mkdtemp(prefix="site_compare.")
    try:
        print(f"{'export --html':16} {'files':>7} {'MB':>8} {'s':>7} {'peak MB':>8}")
        for name, zedhelp, options in cases:
            site = os.path.join(work, "site")
            times, peaks = [], []
            for _ in range(args.runs):
                shutil.rmtree(site, ignore_errors=True)
                seconds, peak = run([zedhelp, "export", "--html", "--force", *options,
                                     args.source, "-o", site])
                times.append(seconds)
                peaks.append(peak)
            size, files = site_bytes(site)
            print(f"{name:16} {files:7} {size / 1e6:8.1f} {min(times):7.2f} "
                  f"{min(peaks) / 1e6:8.0f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
