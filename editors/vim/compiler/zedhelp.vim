" Vim compiler file for help sources: after `:compiler zedhelp`, `:make`
" checks the current file with `zedhelp check` and puts each finding in the
" quickfix list, errors and warnings apart.

if exists('current_compiler')
  finish
endif
let current_compiler = 'zedhelp'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

" vim counts a column in bytes, zedhelp in characters unless told so. The
" closing count line ("file: 1 error, 0 warnings") is no finding.
CompilerSet makeprg=zedhelp\ check\ --columns=bytes\ %:S
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
