" Vim compiler file for help sources: after `:compiler zedhelp`, `:make`
" checks the document the current file belongs to with `zedhelp check` and
" puts each finding in the quickfix list, errors and warnings apart.
"
" A chapter that another source includes is checked as part of that
" document, so that its links to other chapters' topics resolve and the
" document's title and HELP topic count. The document is the one a line
"   # zedhelp document: ../main.zhs
" in the chapter's first or last five lines names (from the chapter's
" folder), else the source in the chapter's folder or the two above it
" whose @include names the chapter, followed up to the source nobody
" includes, else the file itself. It is found when `:compiler zedhelp`
" runs: run it again after moving the file.

if exists('current_compiler')
  finish
endif
let current_compiler = 'zedhelp'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

" The source in `folders` that includes `file`, or ''.
function! s:Includer(file, folders) abort
  for l:folder in a:folders
    for l:candidate in glob(l:folder . '/*.zhs', 1, 1)
      let l:candidate = fnamemodify(l:candidate, ':p')
      " A large file is no main source of chapters; reading it costs.
      if l:candidate ==# a:file || getfsize(l:candidate) > 4194304
        continue
      endif
      for l:line in readfile(l:candidate)
        let l:named = matchstr(l:line, '^@include\s\+\zs.\{-}\ze\s*$')
        if l:named !=# '' && resolve(fnamemodify(fnamemodify(l:candidate, ':h') . '/' . l:named,
              \ ':p')) ==# resolve(a:file)
          return l:candidate
        endif
      endfor
    endfor
  endfor
  return ''
endfunction

function! s:Document() abort
  let l:file = expand('%:p')
  let l:here = expand('%:p:h')
  for l:line in getline(1, 5) + getline(max([6, line('$') - 4]), '$')
    let l:named = matchstr(l:line, '^#\s*zedhelp document:\s*\zs.\{-}\ze\s*$')
    if l:named !=# ''
      return fnamemodify(l:named =~# '^/' ? l:named : l:here . '/' . l:named, ':p')
    endif
  endfor
  " Up the chain of includes, a few steps at most, never round a cycle.
  let l:document = l:file
  let l:seen = [l:file]
  for l:step in range(8)
    let l:folder = fnamemodify(l:document, ':h')
    let l:includer = s:Includer(l:document,
          \ [l:folder, fnamemodify(l:folder, ':h'), fnamemodify(l:folder, ':h:h')])
    if l:includer ==# '' || index(l:seen, l:includer) >= 0
      break
    endif
    let l:document = l:includer
    call add(l:seen, l:includer)
  endfor
  return l:document
endfunction

" vim counts a column in bytes, zedhelp in characters unless told so. The
" closing count line ("file: 1 error, 0 warnings") is no finding.
let s:document = s:Document()
if s:document ==# expand('%:p')
  CompilerSet makeprg=zedhelp\ check\ --columns=bytes\ %:S
else
  execute 'CompilerSet makeprg=' .
        \ escape('zedhelp check --columns=bytes ' . shellescape(s:document), ' \|"')
endif
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
