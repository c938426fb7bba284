" Help sources for zedhelp.
autocmd BufRead,BufNewFile *.zhs setfiletype zhs
