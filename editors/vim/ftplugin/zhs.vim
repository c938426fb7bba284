" Vim file-type settings for help sources: lines wrap at the 72 columns of
" the viewer's text area, and comments are lines that begin with "#".

if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal textwidth=72
setlocal commentstring=#\ %s
setlocal comments=:#

let b:undo_ftplugin = 'setlocal textwidth< commentstring< comments<'
