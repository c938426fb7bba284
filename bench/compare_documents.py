"""The documents bench/compare shows: one help document of many topics, as
a packed program for the viewer and as plain text for a pager.

The first topic is long enough to scroll through line by line and page by
page; its first link, which the viewer selects on arrival, leads to the
last topic, which stands at the very end of the document. Between them
stand ordinary topics of 40 lines until the document has the size asked
for. The plain text holds the same lines in the same order, each topic
under its name on a line of its own, so that a pager can search for that
line as the viewer searches for the heading.

The binary layout follows format/document_format.h: a title line, then per
topic the heading (16, name, count byte, 13, 10), lines ended by 13 10,
and the end marker 17 with its closing byte. `zedhelp pack` puts the
document behind the viewer's image.
"""

import random

HEADING, END, LINK, HIGHLIGHT = b"\x10", b"\x11", b"\x14", b"\x13"

TITLE = "A benchmark help document of many topics"
FIRST_TOPIC = "CONTENTS"
LAST_TOPIC = "THE LAST TOPIC"
# Shown by both programs once the last topic is on the screen.
LAST_TOPIC_TEXT = "This is the last topic of the document."
FIRST_TOPIC_LINES = 300
ORDINARY_LINES = 40

_WORDS = ("window topic link scroll page line frame thumb screen search "
          "heading history help viewer reader terminal cell colour glyph "
          "border arrow button status title column row text area key "
          "mouse pointer printer document source byte offset buffer").split()


def _sentence(rng, width):
    """Plain words up to about `width` characters, capitalised."""
    words = []
    length = 0
    while length < width - 8:
        word = rng.choice(_WORDS)
        words.append(word)
        length += len(word) + 1
    return (" ".join(words).capitalize() + ".")[:width]


def _first_topic_lines(rng):
    """(stored bytes, plain text) per line; line 1 links to the last topic."""
    lines = [(b"Start here: " + LINK + LAST_TOPIC.encode() + LINK +
              b" stands at the end of the document.",
              "Start here: %s stands at the end of the document." % LAST_TOPIC)]
    for number in range(2, FIRST_TOPIC_LINES + 1):
        text = "%03d %s" % (number, _sentence(rng, 59))
        lines.append((text.encode(), text))
    return lines


def _ordinary_topic_lines(rng):
    lines = []
    for number in range(1, ORDINARY_LINES + 1):
        words = _sentence(rng, 40)
        stored = ("%02d %s " % (number, words)).encode() + LINK + b"HELP" + \
            LINK + b" and " + HIGHLIGHT + b"marked" + HIGHLIGHT
        lines.append((stored, "%02d %s HELP and marked" % (number, words)))
    return lines


def _count_byte(line_count, first_topic):
    """The heading's count byte, as format::CountByteFor makes it."""
    count = max(1, min(255, line_count))
    return 14 if first_topic and count == 13 else count


def _topic(name, lines, first_topic=False):
    """The topic in both forms: (document bytes, plain text)."""
    heading = HEADING + name.encode() + \
        bytes([_count_byte(len(lines), first_topic)]) + b"\r\n"
    stored = heading + b"\r\n".join(s for s, _ in lines) + END + b"\r\n\r\n"
    plain = name + "\n" + "\n".join(p for _, p in lines) + "\n\n"
    return stored, plain.encode()


def write(document_path, text_path, size_bytes):
    """Writes the document (about `size_bytes` long) and, when text_path is
    given, its plain text."""
    rng = random.Random(1)
    head = [(TITLE + "\r\n").encode(), (TITLE + "\n\n").encode()]
    first = _topic(FIRST_TOPIC, _first_topic_lines(rng), first_topic=True)
    helper = _topic("HELP", [(b"The keys: arrows, TAB, ENTER, BACKSPACE.",
                              "The keys: arrows, TAB, ENTER, BACKSPACE.")])
    last = _topic(LAST_TOPIC, [(LAST_TOPIC_TEXT.encode(), LAST_TOPIC_TEXT),
                               (b"Back to the " + LINK + FIRST_TOPIC.encode() +
                                LINK + b".", "Back to the %s." % FIRST_TOPIC)])
    # The ordinary topics share their lines; only their names differ, so
    # that gigabytes are written at the speed of the disk.
    body_stored, body_plain = _topic("@", _ordinary_topic_lines(rng))
    stored_tail = body_stored[len(HEADING) + 1:]
    plain_tail = body_plain[1:]
    with open(document_path, "wb") as document, \
            (open(text_path, "wb") if text_path else _Discard()) as text:
        written = 0
        for stored, plain in (head, first, helper):
            document.write(stored)
            text.write(plain)
            written += len(stored)
        number = 0
        goal = size_bytes - len(last[0])
        while written < goal:
            chunk_stored, chunk_plain = [], []
            while written < goal and len(chunk_stored) < 1000:
                number += 1
                name = b"Topic %d" % number
                chunk_stored.append(HEADING + name + stored_tail)
                chunk_plain.append(name + plain_tail)
                written += len(chunk_stored[-1])
            document.write(b"".join(chunk_stored))
            text.write(b"".join(chunk_plain))
        document.write(last[0])
        text.write(last[1])


class _Discard:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False

    def write(self, data):
        pass
