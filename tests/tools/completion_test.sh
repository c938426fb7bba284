#!/usr/bin/env bash
# zedhelp's bash completion, loaded as bash-completion loads it: each case
# is a command line typed up to the cursor, and the words offered.
#
#   tests/tools/completion_test.sh ZEDHELP COMPLETION_FILE
set -uo pipefail
zedhelp=$1
completion=$2
library=/usr/share/bash-completion/bash_completion
if [ ! -r "$library" ]; then
  echo "bash-completion is missing (Debian package bash-completion): skipped"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zedhelp-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Found where bash-completion looks for a command's file on first use.
mkdir -p "$work/share/completions" "$work/case"
cp "$completion" "$work/share/completions/zedhelp"
export BASH_COMPLETION_USER_DIR=$work/share
# shellcheck source=/dev/null
source "$library"
__load_completion zedhelp
PATH=$(dirname "$zedhelp"):$PATH

status=0
complete -p zedhelp | grep -qx 'complete -F _zedhelp zedhelp' || {
  echo "zedhelp has no completion: $(complete -p zedhelp 2>&1)" >&2
  status=1
}

cd "$work/case" || exit 1
mkdir chapters
printf '@title T\n@topic CONTENTS\nSee [HELP] and [MY TOPIC].\n@topic HELP\nH.\n@topic MY TOPIC\nM.\n' >main.zhs
"$zedhelp" compile main.zhs -o main.hlp || exit 1
touch readme.md notes.md.gz notes.txt viewer.exe
printf '#!/bin/sh\n' >packed && chmod +x packed viewer.exe

# offers LINE EXPECTED: LINE typed up to its end, the words offered
# sorted and joined by blanks.
offers() {
  local line=$1 expected=$2
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _zedhelp zedhelp "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u | paste -sd' ')
  if [ "$got" != "$expected" ]; then
    echo "'$line': offers '$got', not '$expected'" >&2
    status=1
  fi
}

offers "zedhelp " "check compile decompile export help import pack topics unpack view"
offers "zedhelp co" "compile"
offers "zedhelp --v" "--version"
offers "zedhelp compile --f" "--force"
offers "zedhelp check --diagnostics=j" "--diagnostics=json"
offers "zedhelp export --s" "--single"
offers "zedhelp view --v" "--viewer"
offers "zedhelp unpack -" "--help -o"
# Files by the kind each argument takes; folders to go through.
offers "zedhelp compile " "chapters main.zhs"
offers "zedhelp check " "chapters main.hlp main.zhs packed viewer.exe"
offers "zedhelp import " "chapters notes.md.gz readme.md"
offers "zedhelp decompile " "chapters main.hlp packed viewer.exe"
offers "zedhelp pack " "chapters packed viewer.exe"
offers "zedhelp pack viewer.exe " "chapters main.hlp main.zhs"
offers "zedhelp pack viewer.exe main.zhs " ""
offers "zedhelp compile main.zhs -o " "chapters main.hlp main.zhs notes.md.gz notes.txt packed readme.md viewer.exe"
offers "zedhelp export --html main.zhs -o " "chapters"
offers "zedhelp view main.zhs --viewer " "chapters packed viewer.exe"
# view's topic: the file's own names, quoted where they hold a blank.
offers "zedhelp view main.zhs " "CONTENTS HELP MY\\ TOPIC"
offers "zedhelp view main.hlp H" "HELP"
offers "zedhelp view --viewer packed main.hlp M" "MY\\ TOPIC"
offers "zedhelp view missing.hlp " ""
offers "zedhelp view main.zhs HELP " ""
[ $status -eq 0 ] && echo "zedhelp's completion offers what each argument takes"
exit $status
