#!/usr/bin/env python3
"""Every source written before the newer directives compiles to the same
document, byte for byte. The sources are the manual, the language
reference's complete example, the fuzz corpus and every source that the
tests write as a string literal beginning with "@title". Their documents'
hashes were recorded once from a compiler that knew none of the newer
directives (the manual of that commit is compared too); a source no longer in the tests is passed over, one added since
has no recorded hash and is not compared.

  same_bytes_test.py ZEDHELP SOURCE_DIR            compare
  same_bytes_test.py ZEDHELP SOURCE_DIR --record   write the hashes
"""
import hashlib
import pathlib
import re
import subprocess
import sys
import tempfile

HASHES = pathlib.Path(__file__).with_name("same_bytes_documents.txt")

# A C++ string literal, plain or raw, and what may stand between two that
# the compiler joins into one.
LITERAL = re.compile(r'(?:u8)?R"([^()\\ ]{0,16})\((.*?)\)\1"|(?:u8)?"((?:[^"\\\n]|\\.)*)"', re.S)
BETWEEN = re.compile(r"\s*")


def decode(body):
    """The bytes of a plain literal's body, its escapes as C++ reads them."""
    out = bytearray()
    at = 0
    simple = {"n": 10, "t": 9, "r": 13, "0": 0, "\\": 92, '"': 34, "'": 39, "a": 7,
              "b": 8, "f": 12, "v": 11, "?": 63, "e": 27}
    while at < len(body):
        c = body[at]
        if c != "\\":
            out += c.encode()
            at += 1
            continue
        nxt = body[at + 1]
        if nxt == "x":
            end = at + 2
            while end < len(body) and body[end] in "0123456789abcdefABCDEF":
                end += 1
            out.append(int(body[at + 2:end], 16) & 0xFF)
            at = end
        elif nxt in "01234567":
            end = at + 1
            while end < len(body) and end < at + 4 and body[end] in "01234567":
                end += 1
            out.append(int(body[at + 1:end], 8) & 0xFF)
            at = end
        elif nxt in simple:
            out.append(simple[nxt])
            at += 2
        else:
            raise ValueError("escape \\" + nxt)
    return bytes(out)


def literals(text):
    """Each run of joined string literals in C++ `text`, as bytes."""
    at = 0
    joined = None
    while True:
        match = LITERAL.search(text, at)
        if match is None:
            break
        gap = text[at:match.start()]
        piece = match.group(2).encode() if match.group(2) is not None else None
        if piece is None:
            try:
                piece = decode(match.group(3))
            except (ValueError, IndexError):
                piece = None
        if joined is not None and (BETWEEN.fullmatch(gap) is None or piece is None):
            yield joined
            joined = None
        if piece is not None:
            joined = piece if joined is None else joined + piece
        at = match.end()
    if joined is not None:
        yield joined


# The commit whose compiler recorded the hashes: its manual is compared
# too, when the checkout has its history.
RECORDED_AT = "ec2144b"


def sources(root):
    """(name, bytes) of each source, named by where it stands."""
    yield "docs/manual.zhs", (root / "docs/manual.zhs").read_bytes()
    old = subprocess.run(["git", "-C", str(root), "show", RECORDED_AT + ":docs/manual.zhs"],
                         capture_output=True, check=False)
    if old.returncode == 0:
        yield "docs/manual.zhs at " + RECORDED_AT, old.stdout
    reference = (root / "docs/source-language.md").read_text()
    section = reference[reference.index("## A complete example"):]
    example = section.split("\n```\n", 1)[1].split("\n```", 1)[0] + "\n"
    yield "docs/source-language.md example", example.encode()
    for path in sorted((root / "tests/fuzz/corpus/zedhelp_source_fuzzer").iterdir()):
        yield str(path.relative_to(root)), path.read_bytes()
    for path in sorted((root / "tests").rglob("*.cpp")):
        for number, text in enumerate(literals(path.read_text(errors="replace"))):
            if text.startswith(b"@title"):
                yield f"{path.relative_to(root)} #{number}", text


def document_of(zedhelp, source, folder):
    """The hash of what `zedhelp compile --force` writes for `source`, or
    "none" when it writes nothing."""
    given = pathlib.Path(folder) / "given.zhs"
    written = pathlib.Path(folder) / "written.hlp"
    given.write_bytes(source)
    written.unlink(missing_ok=True)
    subprocess.run([zedhelp, "compile", "--force", str(given), "-o", str(written)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
    if not written.exists():
        return "none"
    return hashlib.sha256(written.read_bytes()).hexdigest()


def main():
    zedhelp, root = sys.argv[1], pathlib.Path(sys.argv[2])
    record = sys.argv[3:] == ["--record"]
    recorded = {}
    if not record:
        for line in HASHES.read_text().splitlines():
            if line and not line.startswith("#"):
                source_hash, document_hash = line.split()
                recorded[source_hash] = document_hash
    lines, failures, compared = [], [], 0
    with tempfile.TemporaryDirectory() as folder:
        seen = set()
        for name, source in sources(root):
            source_hash = hashlib.sha256(source).hexdigest()
            if source_hash in seen:
                continue
            seen.add(source_hash)
            document_hash = document_of(zedhelp, source, folder)
            if record:
                lines.append(f"{source_hash} {document_hash}")
            elif source_hash in recorded:
                compared += 1
                if recorded[source_hash] != document_hash:
                    failures.append(name)
    if record:
        HASHES.write_text("# sha256 of a source, sha256 of its document (none: not written)\n" +
                          "\n".join(lines) + "\n")
        print(f"recorded {len(lines)} documents")
        return 0
    for name in failures:
        print(f"FAIL: {name} compiles to other bytes than before")
    print(f"{compared} sources compared")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
