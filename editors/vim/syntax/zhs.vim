" Vim syntax file for help sources, the text that `zedhelp compile` turns
" into a help document (docs/source-language.md).
"
" A line is told by its first character: "#" a comment, "@" a directive,
" anything else a line of text, where [links], {underscore links},
" *highlights*, rules (~) and backslash escapes have meanings of their own.
" In directive lines every character is itself, so no markup is shown there.

if exists('b:current_syntax')
  finish
endif

syntax case match
" Text lines stand in no group: with :set spell they are checked, as are the
" groups that hold words a reader sees (names, links, highlights), but not
" directives, options and escapes.
syntax spell toplevel

syntax match zhsComment /^#.*$/ contains=@Spell

" Every directive, each with its options: @title TEXT, @topic NAME, @end,
" @bytes TEXT, @include FILE, @set NAME VALUE, @navigation, @index TERMS,
" @printindex NAME, @example ... @end example, @if SIDE ... @end if.
syntax match zhsDirectiveLine /^@.*$/ contains=zhsDirective,zhsUnknownDirective
syntax match zhsUnknownDirective /^@\S*/ contained
syntax match zhsDirective
      \ /^@\%(title\|topic\|end\|bytes\|include\|navigation\|index\|printindex\)\ze\%((\|\s\|$\)/
      \ contained nextgroup=zhsOptions,zhsName
syntax match zhsDirective /^@end\s\+\%(example\|if\)\s*$/ contained
syntax match zhsDirective /^@if\ze\%(\s\|$\)/ contained nextgroup=zhsSide skipwhite
syntax match zhsSide /\<\%(terminal\|web\)\>/ contained
syntax match zhsDirective /^@set\ze\%(\s\|$\)/ contained nextgroup=zhsSetName skipwhite
syntax match zhsSetName /\S\+/ contained nextgroup=zhsName
syntax region zhsOptions matchgroup=zhsDirective start=/(/ end=/)/ oneline contained
      \ contains=zhsOption nextgroup=zhsName
syntax match zhsOption /\<\%(count\|end\|close\|marker\)=\%(\d\+\|none\)\>/ contained
syntax match zhsName / .*$/ contained contains=zhsValue,@Spell

" An example's lines are shown as written: no markup, no directive, until
" its end.
syntax region zhsExample matchgroup=zhsDirective start=/^@example\s*$/
      \ end=/^@end\s\+example\s*$/ contains=@NoSpell

" An escape starts before the character it takes, so an escaped bracket or
" star starts nothing. Of two matches at one place the later one wins: a
" backslash is an error unless one of the escapes follows.
syntax match zhsBadEscape /\\.\=/
syntax match zhsEscape /\\[\\\[\]{}*#@&]/
syntax match zhsEscape /\\x\x\x/

syntax match zhsLink /\[\%(\\.\|[^\]\\]\)*\]/ contains=zhsEscape,zhsValue,@Spell
syntax match zhsUnderscoreLink /{\%(\\.\|[^}\\]\)*}/ contains=zhsEscape,@Spell
syntax match zhsHighlight /\*\%(\\.\|[^*\\]\)*\*/
      \ contains=zhsEscape,zhsLink,zhsUnderscoreLink,zhsValue,@Spell
syntax match zhsRule /\~/
" @value{NAME} stands for the text @set gave NAME, in text and names alike.
syntax match zhsValue /@value{[^}]*}/

highlight default link zhsComment Comment
highlight default link zhsDirective Statement
highlight default link zhsUnknownDirective Error
highlight default link zhsOption Constant
highlight default link zhsName Title
highlight default link zhsEscape SpecialChar
highlight default link zhsBadEscape Error
highlight default link zhsLink Underlined
highlight default link zhsUnderscoreLink Identifier
highlight default link zhsHighlight Special
highlight default link zhsRule Delimiter
highlight default link zhsValue PreProc
highlight default link zhsSide Constant
highlight default link zhsSetName Identifier
highlight default link zhsExample PreProc

let b:current_syntax = 'zhs'
