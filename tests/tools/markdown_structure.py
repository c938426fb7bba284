#!/usr/bin/env python3
"""The structure of Markdown files against the help source `zedhelp
import` wrote of them: code blocks, list items, headings and how they
nest, counted in the input by cmark-gfm's own command (its XML) and in
the source by its lines.

    tests/tools/markdown_structure.py SOURCE FILE.md[.gz]...

Prints each count beside the input's and exits 1 on a difference. The
names of the source's topics, one a line, go to SOURCE.names.
"""

import gzip
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://commonmark.org/xml/1.0}"
PART = re.compile(r" » \d+$")
MARKER = re.compile(r"^(?:[ │]*)(?:• |\d+[.)] +\S)")


def markdown(path):
    with (gzip.open if path.endswith(".gz") else open)(path, "rb") as text:
        return text.read()


def input_counts(paths):
    counts = {"code blocks": 0, "list items": 0, "headings": 0}
    depths = []  # each file's headings as CONTENTS should nest them
    file_topics = 0
    for path in paths:
        xml = subprocess.run(["cmark-gfm", "-e", "table", "-e", "strikethrough", "-t", "xml"],
                             input=markdown(path), capture_output=True, check=True).stdout
        document = ET.fromstring(xml)
        counts["code blocks"] += len(document.findall(f".//{NS}code_block"))
        counts["list items"] += len(document.findall(f".//{NS}item"))
        blocks = [b for b in document
                  if not (b.tag == NS + "html_block" and not re.sub(r"<[^>]*>", "", b.text or "")
                          .strip())]
        headings = [int(b.get("level")) for b in document if b.tag == NS + "heading"]
        counts["headings"] += len(headings)
        # Text before the first heading is a topic of the file's own.
        own = not blocks or blocks[0].tag != NS + "heading"
        file_topics += own
        # The file's first topic is its root; a heading hangs under the
        # nearest one above it of a smaller level, or else on the root.
        levels = ([0] if own else []) + headings
        file_depths = [0] if levels else []
        open_sections = []
        for index in range(1, len(levels)):
            while open_sections and levels[open_sections[-1]] >= levels[index]:
                open_sections.pop()
            parent = open_sections[-1] if open_sections else 0
            file_depths.append(file_depths[parent] + 1)
            open_sections.append(index)
        depths.extend(file_depths)
    return counts, file_topics, depths


def source_counts(source, files):
    topics, lines_of = [], {}
    name = None
    for line in source.splitlines():
        if line.startswith("@topic "):
            name = line[len("@topic "):]
            topics.append(name)
            lines_of[name] = []
        elif name is not None:
            lines_of[name].append(line)
    counts = {"code blocks": 0, "list items": 0, "headings": 0}
    contents = []
    previous = None
    for name in topics:
        whole = PART.sub("", name)
        in_example = False
        for index, line in enumerate(lines_of[name]):
            if line == "@example":
                # An example a part's end cut opens again in the next.
                if not (index == 0 and PART.search(name)):
                    counts["code blocks"] += 1
                in_example = True
                first_example_line = True
                continue
            if line == "@end example":
                in_example = False
                continue
            if whole == "CONTENTS":
                match = re.match(r"^( *)• \[(.*)\]$", line)
                if match:
                    contents.append(len(match.group(1)) // 2)
                continue
            if in_example and not first_example_line:
                continue
            first_example_line = False
            if MARKER.match(line):
                counts["list items"] += 1
        previous = name
    own_topics = [t for t in topics if not PART.search(t) and t not in ("CONTENTS", "HELP")]
    # Each topic but a file's first is listed once, as a link, under the
    # one above it.
    counts["list items"] -= len(own_topics) - files
    return counts, own_topics, contents


def main():
    source_path, paths = sys.argv[1], sys.argv[2:]
    with open(source_path, encoding="utf-8") as source:
        source = source.read()
    wanted, file_topics, depths = input_counts(paths)
    found, topics, contents = source_counts(source, len(paths))
    found["headings"] = len(topics) - file_topics
    failed = False
    for what in wanted:
        ok = wanted[what] == found[what]
        failed |= not ok
        print(f"{what:12} Markdown {wanted[what]:5}  source {found[what]:5}"
              f"{'' if ok else '  DIFFER'}")
    if len(paths) > 1:
        ok = contents == depths
        failed |= not ok
        print(f"headings nested as CONTENTS lists them: {'yes' if ok else 'NO'}")
        if not ok:
            print(f"  Markdown {depths}\n  CONTENTS {contents}")
    with open(source_path + ".names", "w", encoding="utf-8") as names:
        names.write("".join(name + "\n" for name in topics))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
