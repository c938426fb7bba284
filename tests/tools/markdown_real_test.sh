#!/usr/bin/env bash
# zedhelp import on Markdown nobody here wrote: every *.md and *.md.gz that
# the machine's packages keep under share/doc. Each must import, pass check
# with no error, and come back from compile and decompile to the same
# document. Debian's libbenchmark-dev docs, imported as one help, must keep
# their code blocks, list items and headings as cmark-gfm counts them, and
# every topic must open by its name from view's command line.
#
#   tests/tools/markdown_real_test.sh ZEDHELP VIEWER [DOC_FOLDER]
set -uo pipefail
zedhelp=$1
viewer=$2
folder=${3:-/usr/share/doc}
here=$(dirname "$0")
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
refused=0
for file in "${files[@]}"; do
  # A file that is no UTF-8 text is refused, as it must be, and counted.
  "$zedhelp" import "$file" -o "$work/help.zhs" 2>"$work/import.log"
  case $? in
    0) ;;
    1) if grep -q "error: this is not UTF-8 text" "$work/import.log"; then
         refused=$((refused + 1))
       else
         fail "$file" "import: $(grep -m 3 error: "$work/import.log")"
       fi
       continue ;;
    *) fail "$file" "import: $(head -3 "$work/import.log")"; continue ;;
  esac
  "$zedhelp" check "$work/help.zhs" 2>"$work/check.log" ||
    { fail "$file" "check: $(grep -m 3 error: "$work/check.log")"; continue; }
  "$zedhelp" compile "$work/help.zhs" -o "$work/a.hlp" 2>/dev/null &&
    "$zedhelp" decompile "$work/a.hlp" -o "$work/back.zhs" &&
    "$zedhelp" compile --force "$work/back.zhs" -o "$work/b.hlp" 2>/dev/null ||
    { fail "$file" "compile or decompile failed"; continue; }
  cmp -s "$work/a.hlp" "$work/b.hlp" || fail "$file" "compile(decompile(document)) differs"
done
echo "${#files[@]} Markdown files, $refused refused as not UTF-8, $failures failed"

benchmark=$folder/libbenchmark-dev
if [ -d "$benchmark" ]; then
  mapfile -d '' docs < <(find "$benchmark" \( -name '*.md' -o -name '*.md.gz' \) -type f -print0 | sort -z)
  if "$zedhelp" import "${docs[@]}" -o "$work/benchmark.zhs" 2>"$work/import.log" &&
     "$zedhelp" compile "$work/benchmark.zhs" -o "$work/benchmark.hlp" 2>/dev/null; then
    echo "libbenchmark-dev, ${#docs[@]} files as one help:"
    python3 "$here/markdown_structure.py" "$work/benchmark.zhs" "${docs[@]}" ||
      fail "$benchmark" "the help's structure differs from the Markdown's"
    # Typed in small letters, as a reader might: the viewer's command line
    # reads them in capitals. A topic found starts the viewer, which then
    # wants a terminal this test does not give it.
    unopened=0
    while IFS= read -r name; do
      typed=$(printf '%s' "$name" | tr 'A-Z' 'a-z')
      if "$zedhelp" view "$work/benchmark.hlp" "$typed" --viewer "$viewer" </dev/null \
          2>&1 >/dev/null | grep -q "no topic has the name"; then
        fail "$benchmark" "topic '$name' does not open as '$typed' from the command line"
        unopened=$((unopened + 1))
      fi
    done <"$work/benchmark.zhs.names"
    echo "$(wc -l <"$work/benchmark.zhs.names") topics, $unopened not opened from the command line"
  else
    fail "$benchmark" "import or compile: $(grep -m 3 error: "$work/import.log")"
  fi
fi
[ "$failures" -eq 0 ]
