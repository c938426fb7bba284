#!/usr/bin/env bash
# The vim syntax file for help sources: vim opens a small source by its
# .zhs name (so the file-type detection is tested too) and reports the
# syntax group at chosen places, which must be the expected ones.
#
#   tests/editors/vim_syntax_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
if ! command -v vim >/dev/null; then
  echo "vim is not installed: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/sample.zhs" <<'SOURCE'
# a comment with [no link]
@title My *help*
@topic(count=3) HELP
See [HELP] or a {word}, *bright* and \* \[x\] \q.
~ a rule \x41
@Topic wrong
\# not a comment
SOURCE

# line column group ("-" for none)
probes='
1 1 zhsComment
1 17 zhsComment
2 2 zhsDirective
2 11 zhsName
3 7 zhsDirective
3 8 zhsOption
3 17 zhsName
4 1 -
4 5 zhsLink
4 18 zhsUnderscoreLink
4 25 zhsHighlight
4 34 -
4 38 zhsEscape
4 42 zhsEscape
4 43 -
4 47 zhsBadEscape
5 1 zhsRule
5 10 zhsEscape
6 2 zhsUnknownDirective
7 1 zhsEscape
7 3 -
'
script=$work/probe.vim
{
  echo "let s:out = []"
  while read -r line column group; do
    [ -n "$line" ] || continue
    echo "let s:name = synIDattr(synID($line, $column, 1), 'name')"
    echo "call add(s:out, '$line $column ' . (s:name == '' ? '-' : s:name))"
  done <<<"$probes"
  echo "call writefile(s:out, '$work/got.txt')"
  echo "qall!"
} >"$script"

vim -N -u NONE -i NONE -n -es \
  --cmd "set runtimepath^=$source_dir/editors/vim" \
  -c 'filetype on' -c 'syntax on' -c "edit $work/sample.zhs" -c "source $script" </dev/null

expected=$(sed '/^$/d' <<<"$probes")
if ! diff <(echo "$expected") "$work/got.txt"; then
  echo "syntax groups differ (< expected, > vim)" >&2
  exit 1
fi
echo "all $(wc -l <"$work/got.txt") places as expected"
