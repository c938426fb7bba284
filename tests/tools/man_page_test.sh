#!/usr/bin/env bash
# zedhelp's man page: its source example passes `check --werror` (a reader
# copies it first), its list of escapes shows the doubled backslash, and no
# font macro runs a sentence into the next (`.BR PATH . The ...` sets the
# rest of the line in alternating fonts with no spaces).
#
#   tests/tools/man_page_test.sh ZEDHELP MAN_PAGE
set -euo pipefail
zedhelp=$1
page=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The first indented block, with roff's \e back to a backslash.
sed -n '/^\.RS/,/^\.RE/{/^\.RS/d;/^\.RE/q;p}' "$page" | sed 's/\\e/\\/g' >"$work/example.zhs"
if [ ! -s "$work/example.zhs" ]; then
  echo "no example found in $page" >&2
  exit 1
fi
"$zedhelp" check --werror "$work/example.zhs"

if command -v groff >/dev/null; then
  groff -man -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g' | tr -s ' \n' ' ' >"$work/page.txt"
  if ! grep -qF 'escapes \\ \[ \] \{ \} \* \# \@,' "$work/page.txt"; then
    echo "the escape list does not read \\\\ \\[ \\] \\{ \\} \\* \\# \\@" >&2
    exit 1
  fi
  if grep -oE '[[:alpha:]][.,;:][[:upper:]][[:lower:]]+' "$work/page.txt"; then
    echo "words run together above: a font macro line holds the next sentence" >&2
    exit 1
  fi
fi
