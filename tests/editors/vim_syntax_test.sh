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

# Every directive the language has, and none of its lines coloured as an
# error anywhere; @value{} in text and names, and an example's markup
# shown as it is.
cat >"$work/directives.zhs" <<'SOURCE'
@set PROGRAM tar
@set VERSION 1.35
@title @value{PROGRAM} @value{VERSION}
@navigation
@topic(count=3) HELP
See [@value{PROGRAM} OPTIONS] for *@value{PROGRAM}*.
@index archive, tape
@example
tar -c [-f ARCHIVE] *x* {y} \q
@end example
@if terminal
ALT-X leaves.
@end if
@if web
Close the page.
@end if
@end(close=none)
@include chapter.zhs
@bytes xyz
@topic @value{PROGRAM} OPTIONS
@printindex INDEX
SOURCE
cat >"$work/directives.vim" <<VIM
let s:out = []
for s:line in range(1, line('\$'))
  for s:column in range(1, col([s:line, '\$']) - 1)
    if synIDattr(synIDtrans(synID(s:line, s:column, 1)), 'name') ==# 'Error'
      call add(s:out, s:line . ':' . s:column . ' ' . synIDattr(synID(s:line, s:column, 1), 'name'))
      break
    endif
  endfor
endfor
for [s:line, s:column] in [[1, 1], [1, 6], [3, 8], [6, 10], [6, 36], [8, 1], [9, 8], [9, 28], [10, 1],
      \ [11, 5], [13, 1], [20, 8]]
  call add(s:out, s:line . ':' . s:column . ' ' . synIDattr(synID(s:line, s:column, 1), 'name'))
endfor
call writefile(s:out, '$work/directives.txt')
qall!
VIM
vim -N -u NONE -i NONE -n -es \
  --cmd "set runtimepath^=$source_dir/editors/vim" \
  -c 'filetype on' -c 'syntax on' -c "edit $work/directives.zhs" -c "source $work/directives.vim" </dev/null
expected='1:1 zhsDirective
1:6 zhsSetName
3:8 zhsValue
6:10 zhsValue
6:36 zhsValue
8:1 zhsDirective
9:8 zhsExample
9:28 zhsExample
10:1 zhsDirective
11:5 zhsSide
13:1 zhsDirective
20:8 zhsValue'
if ! diff <(echo "$expected") "$work/directives.txt"; then
  echo "directive lines coloured as errors, or groups differ (< expected, > vim)" >&2
  exit 1
fi
echo "every directive known, none an error"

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

# :make from a chapter checks the document that includes it: found by its
# @include two folders up, or named by a line in the chapter. Only that
# document's own findings are listed, not the chapter's as if it stood
# alone (no title, no HELP, links to other chapters' topics).
mkdir -p "$work/book/chapters/deep" "$work/elsewhere"
zedhelp_folder=$(cd "$(dirname "$zedhelp")" && pwd)
printf '@title Book\n@topic HELP\n[USING] [DEEP] [FAR]\n@include chapters/using.zhs\n@include ../elsewhere/far.zhs\n' \
  >"$work/book/main.zhs"
printf '@topic USING\nBack to [HELP], on to [DEEP], not [NOPE].\n@include deep/deep.zhs\n' \
  >"$work/book/chapters/using.zhs"
printf '@topic DEEP\nBack to [USING] and [HELP].\n' >"$work/book/chapters/deep/deep.zhs"
printf '# zedhelp document: ../book/main.zhs\n@topic FAR\n[HELP] [GONE]\n' >"$work/elsewhere/far.zhs"
for chapter in book/chapters/deep/deep.zhs elsewhere/far.zhs; do
  cat >"$work/chapter.vim" <<VIM
compiler zedhelp
silent make
let s:out = []
for s:item in getqflist()
  if s:item.valid
    call add(s:out, fnamemodify(bufname(s:item.bufnr), ':t') . ':' . s:item.lnum . ' ' . s:item.text)
  endif
endfor
call writefile(s:out, '$work/chapter.txt')
qall!
VIM
  (cd "$work/book/chapters" && PATH="$zedhelp_folder:$PATH" vim -N -u NONE -i NONE -n -es \
    --cmd "set runtimepath^=$source_dir/editors/vim" \
    -c 'filetype plugin on' -c "edit $work/$chapter" -c "source $work/chapter.vim" </dev/null)
  if ! grep -q "^using.zhs:2 link to 'NOPE': no topic has that name" "$work/chapter.txt" ||
     ! grep -q "^far.zhs:3 link to 'GONE': no topic has that name" "$work/chapter.txt" ||
     [ "$(wc -l <"$work/chapter.txt")" -ne 2 ]; then
    echo ":make from $chapter lists other than its document's two findings:" >&2
    cat "$work/chapter.txt" >&2
    exit 1
  fi
done
echo "spelling, file-type settings and :make as expected, from chapters too"
