#!/usr/bin/env bash
# zedhelp import on Markdown nobody here wrote: every *.md and *.md.gz that
# the machine's packages keep under share/doc. Each must import, pass check
# with no error, and come back from compile and decompile to the same
# document.
#
#   tests/tools/markdown_real_test.sh ZEDHELP [DOC_FOLDER]
set -uo pipefail
zedhelp=$1
folder=${2:-/usr/share/doc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -d '' files < <(find "$folder" \( -name '*.md' -o -name '*.md.gz' \) -type f -print0 2>/dev/null | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "skipped: no *.md or *.md.gz under $folder"
  exit 77
fi

failures=0
fail() {
  echo "FAIL $1: $2" >&2
  failures=$((failures + 1))
}
for file in "${files[@]}"; do
  markdown=$work/input.md
  if [[ $file == *.gz ]]; then
    gzip -dc "$file" >"$markdown" 2>/dev/null || { echo "unreadable, left out: $file"; continue; }
  else
    cp "$file" "$markdown"
  fi
  "$zedhelp" import "$markdown" -o "$work/help.zhs" 2>"$work/import.log" ||
    { fail "$file" "import: $(head -3 "$work/import.log")"; continue; }
  "$zedhelp" check "$work/help.zhs" 2>"$work/check.log" ||
    { fail "$file" "check: $(grep -m 3 error: "$work/check.log")"; continue; }
  "$zedhelp" compile "$work/help.zhs" -o "$work/a.hlp" 2>/dev/null &&
    "$zedhelp" decompile "$work/a.hlp" -o "$work/back.zhs" &&
    "$zedhelp" compile --force "$work/back.zhs" -o "$work/b.hlp" 2>/dev/null ||
    { fail "$file" "compile or decompile failed"; continue; }
  cmp -s "$work/a.hlp" "$work/b.hlp" || fail "$file" "compile(decompile(document)) differs"
done
echo "${#files[@]} Markdown files, $failures failed"
[ "$failures" -eq 0 ]
