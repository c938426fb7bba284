#!/usr/bin/env python3
"""Peak memory and time of `zedhelp check` and `zedhelp compile` on large
sources of real prose and on the shapes that once made the tool hold the
whole source or worse.

    bench/tool_memory.py ZEDHELP [--build-dir BUILD] [--keep DIR] [--export [SOURCE]]
                         [--decompile] [--copies N]

The prose is this machine's manual pages (bench/manual_pages.py: about 100
MB, one topic a page), compiled and decompiled into a source. Beside it:
the same source with one unreachable topic (one warning), one topic of 2
million lines, one 100 MB line with one finding, and one 99 MB line of
`[[[{{{***` (a finding every few bytes). For each, the best of three runs:
seconds and peak resident memory, and memory as a multiple of the source.
The source's size is what `check` would hold if it read the file whole.

With --markdown, `zedhelp import` instead, beside cmark-gfm's parse alone
(bench/markdown_parse) of the same file: the Markdown this machine's
packages ship under /usr/share/doc (plain and gzip), joined and repeated
to 100 MB and to 1 GB.

With --export, `export --html --force` of the manual pages (or of SOURCE)
instead: one run, its seconds and peak. Without SOURCE, the pages are made
error-free first (bench/clean_pages.py) and, with --copies N, repeated N
times (--copies 10: about 1.1 GB and 234,000 topics).

With --decompile, `decompile` of the manual pages' document instead, its
topics repeated N times with --copies N (10: about 1 GB and 212,000
topics, the names repeating): one run, its seconds and peak.
A second table is for hostile sources, each a few lines: values that
double at each of 40 @set lines, a doubled value as a topic's name, an
include of /proc/self/pagemap (a file that never ends a line),
includes that each include the next twice, 40 deep, a 32 KB value used
on 100,000 lines and in 60,000 names, and 20,000 values, one a topic. Each runs once under
a 4 GB address-space limit and 60 s of CPU time, and the table gives its
seconds, peak memory and how it ended (an exit status, or the signal that
ended it). --hostile gives that table alone.
"""

import argparse
import glob
import gzip
import multiprocessing
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manual_pages  # noqa: E402

RUNS = 3


def run(command):
    """Seconds and peak resident bytes of one run of `command`."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return time.perf_counter() - start, usage.ru_maxrss * 1024


def best(command):
    runs = [run(command) for _ in range(RUNS)]
    return min(r[0] for r in runs), min(r[1] for r in runs)


def run_limited(command, cwd):
    """Seconds, peak resident bytes and how `command` ended, under the limits."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
        resource.setrlimit(resource.RLIMIT_CPU, (60, 60))
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, preexec_fn=limit)
    _, status, usage = os.wait4(child.pid, 0)
    if os.WIFSIGNALED(status):
        ended = "signal " + str(os.WTERMSIG(status))
    else:
        ended = "status " + str(os.WEXITSTATUS(status))
    return time.perf_counter() - start, usage.ru_maxrss * 1024, ended


def hostile(zedhelp, work):
    folder = os.path.join(work, "hostile")
    os.makedirs(folder, exist_ok=True)

    def write(name, text):
        with open(os.path.join(folder, name), "w") as out:
            out.write(text)

    doubling = "@title T\n@set V0 ab\n" + "".join(
        f"@set V{n} @value{{V{n - 1}}}@value{{V{n - 1}}}\n" for n in range(1, 41))
    write("values.zhs", doubling + "@topic HELP\nx\n")
    write("name.zhs", doubling + "@topic @value{V40}\nx\n@topic HELP\n[@value{V40}]\n")
    write("pagemap.zhs", "@title T\n@topic HELP\nx\n@include /proc/self/pagemap\n")
    for level in range(40):
        write(f"d{level}.zhs", f"@include d{level + 1}.zhs\n" * 2)
    write("d40.zhs", "# the last\n")
    write("includes.zhs", "@title T\n@topic HELP\nx\n@include d0.zhs\n")
    long_value = "@title T\n@set A " + "a" * 32000 + "\n"
    write("uses.zhs", long_value + "@topic HELP\n" + "@value{A}\n" * 100000)
    write("names.zhs", long_value + "@topic HELP\nx\n" +
          "".join(f"@topic @value{{A}}{n}\nx\n" for n in range(60000)))
    sets = "".join(f"@set V{n} value {n}\n@topic T{n}\n[HELP]\n" for n in range(20000))
    write("sets.zhs", "@title T\n@topic HELP\nx\n" + sets)
    print(f"\n{'hostile source':40} {'s':>6} {'MB':>7}  ended")
    for name, path in [("values that double, 40 times", "values.zhs"),
                       ("a doubled value as a topic's name", "name.zhs"),
                       ("an include of /proc/self/pagemap", "pagemap.zhs"),
                       ("includes that double, 40 deep", "includes.zhs"),
                       ("a 32 KB value on 100,000 lines", "uses.zhs"),
                       ("a 32 KB value in 60,000 names", "names.zhs"),
                       ("20,000 values, one a topic", "sets.zhs")]:
        seconds, peak, ended = run_limited([zedhelp, "check", path], folder)
        print(f"{name:40} {seconds:6.2f} {peak / 1e6:7.0f}  {ended}")


def prose(zedhelp, build_dir, work):
    """The manual pages as a source, from the document bench/manual_pages.py makes."""
    program = program_of(build_dir, work)
    source = os.path.join(work, "pages.zhs")
    subprocess.run([zedhelp, "decompile", program, "-o", source], check=True)
    return source


def program_of(build_dir, work):
    """The manual pages' packed program, made once in `work`."""
    program = os.path.join(work, "pages.exe")
    if os.path.exists(program):
        return program
    image_path = os.path.join(build_dir, "ZEDIRU.exe")
    with open(image_path, "rb") as image:
        viewer = image.read()
    # Made in a child: a child's peak memory counts what its parent held
    # when it was started, and the rendered pages are hundreds of MB.
    maker = multiprocessing.get_context("fork").Process(
        target=manual_pages.write,
        args=(program, os.path.join(work, "pages.txt"), 100 << 20, viewer,
              os.path.join(build_dir, "bench", "manual_pages")))
    maker.start()
    maker.join()
    if maker.exitcode != 0:
        sys.exit("the manual pages' document could not be made")
    return program


def repeated_document(program, copies, path):
    """The program's document with its topics written `copies` times, the
    title line once; copied a chunk at a time (see `warned` below)."""
    with open(program, "rb") as packed, open(path, "wb") as out:
        packed.seek(manual_pages.IMAGE_LIMIT)
        title = packed.readline()
        out.write(title)
        topics = manual_pages.IMAGE_LIMIT + len(title)
        for _ in range(copies):
            packed.seek(topics)
            shutil.copyfileobj(packed, out, 1 << 20)


def decompile(zedhelp, build_dir, work, copies):
    program = program_of(build_dir, work)
    document = os.path.join(work, "pages%d.hlp" % copies)
    if not os.path.exists(document):
        repeated_document(program, copies, document)
    subprocess.run(["cat", document], stdout=subprocess.DEVNULL)  # warm the cache
    source = os.path.join(work, "decompiled%d.zhs" % copies)
    seconds, peak = run([zedhelp, "decompile", document, "-o", source])
    size = os.path.getsize(document)
    print(f"decompile of {size / 1e6:.0f} MB: {seconds:.2f} s, {peak / 1e6:.0f} MB")


def clean_source(pages, work, copies):
    """The pages made error-free (bench/clean_pages.py), `copies` times."""
    source = os.path.join(work, "clean%d.zhs" % copies)
    if not os.path.exists(source):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "clean_pages.py")
        subprocess.run([sys.executable, script, pages, source, "--copies", str(copies)],
                       check=True, stdout=subprocess.DEVNULL)
    return source


def write_lines(path, head, line, count, tail=""):
    with open(path, "w") as out:
        out.write(head)
        chunk = line * 10000
        for _ in range(count // 10000):
            out.write(chunk)
        out.write(line * (count % 10000) + tail)


def markdown_corpus():
    """Every UTF-8 Markdown file under /usr/share/doc, joined."""
    paths = sorted(glob.glob("/usr/share/doc/**/*.md", recursive=True) +
                   glob.glob("/usr/share/doc/**/*.md.gz", recursive=True))
    texts = []
    for path in paths:
        try:
            opener = gzip.open if path.endswith(".gz") else open
            with opener(path, "rb") as markdown:
                text = markdown.read()
            text.decode("utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        texts.append(text)
    return b"\n\n".join(texts) + b"\n\n", len(texts)


def markdown(zedhelp, build_dir, work):
    corpus, count = markdown_corpus()
    parse = os.path.join(build_dir, "bench", "markdown_parse")
    print(f"{count} Markdown files, {len(corpus) / 1e6:.1f} MB, repeated")
    print(f"{'Markdown':10} {'parse s':>8} {'MB':>6} {'import s':>9} {'MB':>6} {'x parse':>8}  rc")
    for size in (100 << 20, 1 << 30):
        path = os.path.join(work, "docs.md")
        with open(path, "wb") as out:
            for _ in range(-(-size // len(corpus))):
                out.write(corpus)
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)  # warm the cache
        imported = best([zedhelp, "import", path, "-o", os.path.join(work, "docs.zhs")])
        status = subprocess.run([zedhelp, "import", path, "-o", os.devnull],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        # Past import's size limit the parse alone would take some 14 GB,
        # more than a shared machine should give a benchmark.
        if status == 0:
            parsed = best([parse, path])
            reference = f"{parsed[0]:8.2f} {parsed[1] / 1e6:6.0f}"
            ratio = f"{imported[1] / parsed[1]:8.2f}"
        else:
            reference, ratio = f"{'-':>8} {'-':>6}", f"{'-':>8}"
        print(f"{os.path.getsize(path) / 1e6:7.0f} MB {reference} "
              f"{imported[0]:9.2f} {imported[1] / 1e6:6.0f} {ratio}  {status}")
        os.remove(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("zedhelp")
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--keep", help="a folder to make the sources in and leave them")
    parser.add_argument("--markdown", action="store_true", help="measure import instead")
    parser.add_argument("--export", nargs="?", const="", metavar="SOURCE",
                        help="measure export --html, of the manual pages or SOURCE")
    parser.add_argument("--hostile", action="store_true", help="the hostile sources alone")
    parser.add_argument("--decompile", action="store_true", help="measure decompile instead")
    parser.add_argument("--copies", type=int, default=1,
                        help="--decompile, --export: the manual pages this many times over")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="tool_memory.")
    os.makedirs(work, exist_ok=True)
    if args.hostile:
        hostile(os.path.abspath(args.zedhelp), work)
        if not args.keep:
            subprocess.run(["rm", "-rf", work])
        return
    if args.markdown:
        markdown(args.zedhelp, args.build_dir, work)
        if not args.keep:
            subprocess.run(["rm", "-rf", work])
        return
    if args.decompile:
        decompile(args.zedhelp, args.build_dir, work, args.copies)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        return
    pages = os.path.join(work, "pages.zhs")
    if not os.path.exists(pages) and not args.export:
        pages = prose(args.zedhelp, args.build_dir, work)
    if args.export is not None:
        if not args.export and not os.path.exists(pages):
            pages = prose(args.zedhelp, args.build_dir, work)
        source = args.export or clean_source(pages, work, args.copies)
        site = os.path.join(work, "site")
        seconds, peak = run([args.zedhelp, "export", "--html", "--force", source, "-o", site])
        size = os.path.getsize(source)
        print(f"export --html of {size / 1e6:.0f} MB: {seconds:.2f} s, {peak / 1e6:.0f} MB "
              f"({peak / size:.2f} x the source)")
        shutil.rmtree(site, ignore_errors=True)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        return
    warned = os.path.join(work, "warned.zhs")
    # Copied a chunk at a time: a child's peak memory counts what this
    # process held when it started the child.
    with open(pages, "rb") as source, open(warned, "wb") as out:
        shutil.copyfileobj(source, out)
        out.write(b"\n@topic NOWHERE\nNo link leads here.\n")
    long_topic = os.path.join(work, "long_topic.zhs")
    write_lines(long_topic, "@title T\n@topic HELP\n", "A line of the one topic, with *stars*.\n",
                2_000_000)
    long_line = os.path.join(work, "long_line.zhs")
    write_lines(long_line, "@title T\n@topic HELP\n", "word ", 20_000_000, "[NOPE]\n")
    brackets = os.path.join(work, "brackets.zhs")
    write_lines(brackets, "@title T\n@topic HELP\n", "[[[{{{***", 11_000_000, "\n")
    cases = [("manual pages", pages), ("the same, one warning", warned),
             ("one topic of 2 million lines", long_topic),
             ("one 100 MB line, one finding", long_line),
             ("one 99 MB line of [[[{{{***", brackets)]
    print(f"{'source':32} {'MB':>6} {'check s':>8} {'MB':>6} {'x':>5} "
          f"{'compile s':>10} {'MB':>6} {'x':>5}")
    for name, path in cases:
        size = os.path.getsize(path)
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL)  # warm the cache
        check = best([args.zedhelp, "check", path])
        compile_ = best([args.zedhelp, "compile", "--force", path, "-o",
                         os.path.join(work, "out.hlp")])
        print(f"{name:32} {size / 1e6:6.0f} {check[0]:8.2f} {check[1] / 1e6:6.0f} "
              f"{check[1] / size:5.2f} {compile_[0]:10.2f} {compile_[1] / 1e6:6.0f} "
              f"{compile_[1] / size:5.2f}")
    hostile(os.path.abspath(args.zedhelp), work)
    if not args.keep:
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
