#!/usr/bin/env bash
# The vim files for help sources: vim opens a small source by its .zhs
# name (so the file-type detection is tested too) and reports the syntax
# group at chosen places, which must be the expected ones; :set spell
# finds the misspelt words of text, names and links, and no others; the
# file-type settings hold; and :compiler zedhelp with :make puts zedhelp's
# findings in the quickfix list at their byte columns.
#
#   tests/editors/vim_syntax_test.sh SOURCE_DIR ZEDHELP
set -euo pipefail
source_dir=$1
zedhelp=$2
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

# Misspelt words everywhere; those in directives' keywords, options and
# escapes are not words, and vim must not take them for some.
cat >"$work/spelling.zhs" <<'SOURCE'
# a commnet
@title Teh title
@topic(count=3) Topik
Thsi line, *brihgt* and [Linnk] {wrod} \x41 \# \&.
SOURCE
cat >"$work/spelling.vim" <<VIM
set spell spelllang=en nowrapscan
call cursor(1, 1)
let s:out = []
while 1
  let s:before = getpos('.')
  silent! normal! ]s
  if getpos('.') == s:before | break | endif
  call add(s:out, line('.') . ' ' . spellbadword()[0])
endwhile
call add(s:out, 'textwidth=' . &textwidth . ' commentstring=' . &commentstring)
compiler zedhelp
call add(s:out, 'makeprg=' . &makeprg)
call writefile(s:out, '$work/spelling.txt')
qall!
VIM
vim -N -u NONE -i NONE -n -es \
  --cmd "set runtimepath^=$source_dir/editors/vim" \
  -c 'filetype plugin on' -c 'syntax on' -c "edit $work/spelling.zhs" -c "source $work/spelling.vim" </dev/null
expected='1 commnet
2 Teh
3 Topik
4 Thsi
4 brihgt
4 Linnk
4 wrod
textwidth=72 commentstring=# %s
makeprg=zedhelp check --columns=bytes %:S'
if ! diff <(echo "$expected") "$work/spelling.txt"; then
  echo "spelling, settings or compiler differ (< expected, > vim)" >&2
  exit 1
fi

# :make through the compiler file, with the built zedhelp on PATH: the link
# stands after two three-byte characters, at character 4 and byte 8.
printf '@title T\n@topic HELP\n\xe2\x95\x94\xe2\x95\x90 [NOPE]\n' >"$work/broken.zhs"
cat >"$work/make.vim" <<VIM
compiler zedhelp
silent make
let s:out = []
for s:item in getqflist()
  if s:item.valid
    call add(s:out, s:item.lnum . ':' . s:item.col . ' ' . s:item.type . ' ' . s:item.text)
  endif
endfor
call writefile(s:out, '$work/make.txt')
qall!
VIM
PATH="$(dirname "$zedhelp"):$PATH" vim -N -u NONE -i NONE -n -es \
  --cmd "set runtimepath^=$source_dir/editors/vim" \
  -c 'filetype plugin on' -c "edit $work/broken.zhs" -c "source $work/make.vim" </dev/null
expected="3:8 e link to 'NOPE': no topic has that name"
if ! diff <(echo "$expected") "$work/make.txt"; then
  echo ":make's quickfix list differs (< expected, > vim)" >&2
  exit 1
fi
echo "spelling, file-type settings and :make as expected"
