#!/usr/bin/env bash
# Screenshots of one help on the web three ways, at a desktop's and a
# phone's width, to set side by side: the document look of export --html,
# its terminal look, and pandoc's rendering of the same content.
#
#   bench/side_by_side.sh [BUILD] [MARKDOWN_FOLDER]
#
# Two helps: the built-in manual (pandoc reads its text export, whose
# underlined names are Markdown headings) and a set of Markdown files from
# /usr/share/doc (libbenchmark-dev's, or MARKDOWN_FOLDER), imported with
# zedhelp import (pandoc reads the Markdown itself). Each is shot at its
# first topic and at one topic further in, 1280 and 390 px wide, with
# headless Chromium (Debian chromium) and pandoc (Debian pandoc). The
# images go to BUILD/side_by_side, named HELP-TOPIC-VIEW-WIDTH.png; they
# are build output, never committed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
markdown=${2:-/usr/share/doc/libbenchmark-dev/benchmark}
zedhelp=$build/tools/zedhelp
for program in chromium pandoc; do
  command -v "$program" >/dev/null || { echo "$program is missing (apt-get install $program)" >&2; exit 1; }
done
out=$build/side_by_side
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shoot PAGE NAME: the page at both widths, the whole page's height up to 3000 px.
shoot() {
  local page=$1 name=$2 width
  for width in 1280 390; do
    local height=$((width > 600 ? 900 : 844))
    local flags=(--headless --disable-gpu --no-first-run --hide-scrollbars
      "--user-data-dir=$work/profile" "--window-size=$width,$height"
      "--screenshot=$out/$name-$width.png")
    [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)  # its sandbox cannot start as root
    timeout 60 chromium "${flags[@]}" "file://$page" >/dev/null 2>&1
  done
}

# site HELP SOURCE PANDOC_INPUT... : the three views of SOURCE.
site() {
  local help=$1 source=$2; shift 2
  "$zedhelp" export --html --force "$source" -o "$work/$help-document"
  "$zedhelp" export --html --force --look terminal "$source" -o "$work/$help-terminal"
  pandoc --standalone --toc --metadata title="$help" "$@" -o "$work/$help-pandoc.html"
  # The first topic, and the first one it links to.
  local second
  second=$(grep -o 'href="[a-z0-9-]*\.html"' "$work/$help-document/index.html" |
    sed 's/href="//;s/"//' | grep -v '^index.html$\|^topics.html$' | head -1)
  shoot "$work/$help-document/index.html" "$help-first-document"
  shoot "$work/$help-terminal/index.html" "$help-first-terminal"
  shoot "$work/$help-pandoc.html" "$help-whole-pandoc"
  if [ -n "$second" ]; then
    shoot "$work/$help-document/$second" "$help-${second%.html}-document"
    shoot "$work/$help-terminal/$second" "$help-${second%.html}-terminal"
  fi
}

"$zedhelp" export --text "$here/docs/manual.zhs" -o "$work/manual.txt"
site manual "$here/docs/manual.zhs" -f markdown "$work/manual.txt"

mapfile -t files < <(find "$markdown" -maxdepth 1 -name '*.md' | sort)
[ ${#files[@]} -gt 0 ] || { echo "no Markdown files in $markdown" >&2; exit 1; }
# index.md, where there is one, is the first topic.
for at in "${!files[@]}"; do
  if [ "$(basename "${files[$at]}")" = index.md ]; then
    files=("${files[$at]}" "${files[@]:0:$at}" "${files[@]:$((at + 1))}")
    break
  fi
done
"$zedhelp" import "${files[@]}" -o "$work/markdown.zhs"
site markdown "$work/markdown.zhs" -f gfm "${files[@]}"
ls "$out"
