"""A help document of real prose: this machine's manual pages.

    write(program, text, size, image, cache)

Renders the manual pages under /usr/share/man (`man -E ascii -P cat`, 72
columns, the text area's width; the Debian packages of manual pages are
installed first on a machine with few) until `size` bytes of text are in
hand, or every page is,
one topic per page (a page longer than the 500 lines a topic shows is cut
into topics "name", "name 2", ...). What the pages set in bold (section
headings, option names) is highlighted; a page named under SEE ALSO that
is in the document is a link. The program file is `image` zero-padded to
the room before the document, then the document; the text file holds what
a reader sees of it (topic names and visible lines), for grep and rg.

The rendered pages are kept in `cache` between runs of the same size.
"""

import concurrent.futures
import glob
import os
import re
import subprocess

IMAGE_LIMIT = 65563
TOPIC_LINES = 500
HEADING, END, HIGHLIGHT, LINK = b"\x10", b"\x11", b"\x13", b"\x14"
SEE_ALSO_NAME = re.compile(rb"([A-Za-z_][\w.+-]*)\((\d\w*)\)")


# Debian packages of manual pages for a machine that has few, and man.
PAGE_PACKAGES = ["man-db", "manpages", "manpages-dev", "manpages-posix", "manpages-posix-dev"]
FEW_PAGES = 3000


def pages():
    """Manual page files, sections 1 to 8, in a stable order; on a machine
    with few, the Debian packages of manual pages are installed first."""
    found = []
    for section in "12345678":
        found += sorted(glob.glob("/usr/share/man/man%s/*" % section))
    if len(found) >= FEW_PAGES or os.environ.get("ZEDIRU_PAGES_INSTALLED"):
        return found
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y"] + PAGE_PACKAGES, check=False)
    os.environ["ZEDIRU_PAGES_INSTALLED"] = "1"
    return pages()


def render(path):
    """(page name, rendered bytes with overstrikes) of one page, or None."""
    name = os.path.basename(path).split(".")[0]
    try:
        out = subprocess.run(["man", "-E", "ascii", "-P", "cat", "-l", path],
                             env=dict(os.environ, MANWIDTH="72", MAN_KEEP_FORMATTING="1",
                                      LC_ALL="C"),
                             capture_output=True, timeout=30).stdout
    except subprocess.TimeoutExpired:
        return None
    return (name, out) if out.strip() else None


def rendered(size, cache):
    """At least `size` bytes of rendered pages: a list of (name, bytes)."""
    kept = os.path.join(cache, "pages%d" % size)
    if os.path.exists(kept):
        with open(kept, "rb") as source:
            chunks = source.read().split(b"\0\0")
        return [tuple(chunk.split(b"\0", 1)) for chunk in chunks if b"\0" in chunk]
    result, total, seen = [], 0, set()
    files = pages()
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for start in range(0, len(files), 256):
            for page in pool.map(render, files[start:start + 256]):
                if page is None or page[0] in seen:
                    continue
                seen.add(page[0])
                result.append((page[0].encode(), page[1]))
                total += len(page[1]) - 2 * page[1].count(b"\b")  # overstrikes
            if total >= size:
                break
    os.makedirs(cache, exist_ok=True)
    with open(kept, "wb") as out:
        out.write(b"\0\0".join(name + b"\0" + body for name, body in result))
    return result


def plain_line(line):
    """A rendered line as the help source's bytes: bold as highlights,
    underlines dropped, anything outside ASCII as '?'."""
    out, bold = bytearray(), False
    i = 0
    while i < len(line):
        c = line[i]
        if i + 2 < len(line) and line[i + 1] == 8:
            is_bold = line[i + 2] == c and c != ord("_")
            if is_bold != bold:
                out += HIGHLIGHT
                bold = is_bold
            out.append(line[i + 2] if 32 <= line[i + 2] < 127 else ord("?"))
            i += 3
            continue
        if bold:
            out += HIGHLIGHT
            bold = False
        out.append(c if 32 <= c < 127 or c == 9 else ord("?"))
        i += 1
    if bold:
        out += HIGHLIGHT
    return bytes(out)


def visible(line):
    return line.replace(HIGHLIGHT, b"").replace(LINK, b"")


def linked(line, names):
    """SEE ALSO names of pages in the document as links."""
    def link(match):
        name = match.group(1)
        if name not in names:
            return match.group(0)
        return LINK + name + LINK + b"(" + match.group(2) + b")"
    return SEE_ALSO_NAME.sub(link, line)


def topics(pages_rendered):
    """(name, lines) for every topic, pages cut at TOPIC_LINES lines."""
    names = {name for name, _ in pages_rendered}
    for name, body in pages_rendered:
        lines, in_see_also = [], False
        for raw in body.rstrip(b"\n").split(b"\n"):
            line = plain_line(raw)
            heading = visible(line)
            if heading and not heading.startswith(b" "):
                in_see_also = heading.strip() == b"SEE ALSO"
            elif in_see_also:
                line = linked(visible(line), names)
            lines.append(line)
        for part in range(0, len(lines), TOPIC_LINES):
            topic = name if part == 0 else name + b" %d" % (part // TOPIC_LINES + 1)
            yield topic, lines[part:part + TOPIC_LINES]


WRITE_BYTES = 1 << 20


def write(program, text, size, image, cache):
    """Writes the program file and the text file; returns the document's
    make-up as a dict (topics, bytes, lines, highlights, links, blank lines)."""
    makeup = dict(topics=0, bytes=0, lines=0, highlights=0, links=0, blank_lines=0)
    # Written a megabyte at a time, as zedhelp writes a document: how a
    # file is written decides the pieces the page cache keeps it in, and a
    # file written 8 KB at a time (Python's own buffer) takes every reader,
    # the viewer and rg alike, two to three times as long to read again.
    with open(program, "wb", buffering=WRITE_BYTES) as out, \
            open(text, "wb", buffering=WRITE_BYTES) as plain:
        out.write(image[:IMAGE_LIMIT].ljust(IMAGE_LIMIT, b"\0"))
        out.write(b"Manual pages of this machine\r\n")
        for name, lines in topics(rendered(size, cache)):
            count = min(max(len(lines), 1), 255)
            count = 14 if count == 13 else count  # 13 would end the heading line
            out.write(HEADING + name + bytes([count]) + b"\r\n")
            out.write(b"\r\n".join(lines) + END + b"\r\n")
            plain.write(name + b"\n" + b"\n".join(visible(line) for line in lines) + b"\n")
            makeup["topics"] += 1
            makeup["lines"] += len(lines)
            makeup["highlights"] += sum(line.count(HIGHLIGHT) for line in lines) // 2
            makeup["links"] += sum(line.count(LINK) for line in lines) // 2
            makeup["blank_lines"] += sum(1 for line in lines if not line.strip())
        makeup["bytes"] = out.tell() - IMAGE_LIMIT
    os.chmod(program, 0o700)
    return makeup
