#!/usr/bin/env python3
"""The manual pages' source (bench/tool_memory.py --keep DIR leaves it as
DIR/pages.zhs) made into a source with no errors, for the export's
figures: brackets escaped, topics cut at 400 lines (or, with --lines N, at
the first blank after N lines), each topic named uniquely and linking to
the next, a HELP topic first, the whole repeated COPIES times.

    bench/clean_pages.py PAGES OUT [--copies N] [--lines N] [--topics N]
"""
import argparse
import re


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pages")
    parser.add_argument("out")
    parser.add_argument("--copies", type=int, default=1)
    parser.add_argument("--lines", type=int, default=400)
    parser.add_argument("--topics", type=int, default=0, help="stop at this many topics")
    args = parser.parse_args()
    text = open(args.pages, encoding="utf-8", errors="surrogateescape").read()
    title = next(line for line in text.split("\n") if line.startswith("@title"))
    parsed = []
    # A decompiled source may state a heading's bytes: @topic(count=N).
    for topic in re.split(r"\n@topic(?:\([^)]*\))? ", text)[1:]:
        name, _, body = topic.partition("\n")
        name = re.sub(r"[\[\]{}*\\@#~]", "", name)[:60]
        lines = re.sub(r"(?<!\\)([\[\]{}])", r"\\\1", body).rstrip("\n").split("\n")
        chunk = []
        for line in lines:
            chunk.append(line)
            if len(chunk) >= 400 or (len(chunk) >= args.lines and line.strip() == ""):
                parsed.append((name, "\n".join(chunk)))
                chunk = []
        if chunk:
            parsed.append((name, "\n".join(chunk)))
    total = len(parsed) * args.copies
    if args.topics:
        total = min(total, args.topics)
    names = ["T%07d %s" % (at + 1, parsed[at % len(parsed)][0]) for at in range(total)]
    with open(args.out, "w", encoding="utf-8", errors="surrogateescape") as out:
        out.write(f"{title}\n\n@topic HELP\nThe manual pages. Start at [{names[0]}].\n")
        for at in range(total):
            out.write(f"\n@topic {names[at]}\n{parsed[at % len(parsed)][1]}\n")
            if at + 1 < total:
                out.write(f"Next: [{names[at + 1]}]\n")
    print(total, "topics")


if __name__ == "__main__":
    main()
