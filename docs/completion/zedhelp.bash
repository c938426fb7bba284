# bash completion for zedhelp, loaded by bash-completion on the command's
# first use: the commands, each command's options, and for each argument
# the files of the kind it takes; for `view FILE TOPIC`, FILE's topics.

# Files of the kinds an argument takes into COMPREPLY, with folders to go
# through: source (*.zhs), markdown (*.md, *.md.gz), document (*.hlp),
# program (*.exe, or any program file: a packed one may have any name),
# input (a source, a document or a program), folder, or file (anything).
_zedhelp_files() {
  local kinds=" $* " extensions=() file
  [[ $kinds == *" folder "* ]] && { _filedir -d; return; }
  [[ $kinds == *" file "* ]] && { _filedir; return; }
  [[ $kinds == *" input "* ]] && kinds+=" source document program "
  [[ $kinds == *" source "* ]] && extensions+=(zhs)
  [[ $kinds == *" markdown "* ]] && extensions+=(md md.gz)
  [[ $kinds == *" document "* ]] && extensions+=(hlp)
  [[ $kinds == *" program "* ]] && extensions+=(exe)
  local IFS='|'
  local pattern="${extensions[*]}"
  _filedir "@($pattern)"
  [[ $kinds == *" program "* ]] || return
  IFS=$'\n'
  for file in $(compgen -f -- "$cur"); do
    [[ -f $file && -x $file && $file != *.@($pattern) ]] && COMPREPLY+=("$file")
  done
}

# The topic names of `file`, as `zedhelp topics` lists them, that begin
# with what is typed; a name with blanks is quoted for the shell.
_zedhelp_topics() {
  local program=$1 file=$2 name
  [[ -f $file ]] || return
  local IFS=$'\n'
  for name in $("$program" topics "$file" 2>/dev/null); do
    [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
  done
}

_zedhelp() {
  local cur prev words cword
  _init_completion -n = || return

  local commands="compile check decompile pack unpack export view import topics help"
  local command="" index arguments=()
  for ((index = 1; index < cword; index++)); do
    case ${words[index]} in
      -o | --viewer) ((index++)) ;;  # their value is no argument
      -*) ;;
      *)
        if [[ -z $command ]]; then
          command=${words[index]}
        else
          arguments+=("${words[index]}")
        fi
        ;;
    esac
  done

  case $prev in
    -o)
      # export --html writes a folder; every other output is a file.
      local word format=""
      for word in "${words[@]}"; do [[ $word == --html ]] && format=html; done
      if [[ $command == export && $format == html ]]; then
        _zedhelp_files folder
      else
        _zedhelp_files file
      fi
      return
      ;;
    --viewer)
      _zedhelp_files program
      return
      ;;
  esac

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
    return
  fi

  local findings="--werror --diagnostics=json --diagnostics=human --columns=bytes --columns=characters"
  local options=""
  case $command in
    compile) options="-o --force $findings" ;;
    check) options="$findings" ;;
    decompile | unpack) options="-o" ;;
    pack) options="-o --force $findings" ;;
    export) options="--html --text -o --force --single --wrap $findings" ;;
    view) options="--viewer --force $findings" ;;
    import) options="-o --werror --diagnostics=json --diagnostics=human" ;;
    topics | help) options="" ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
    return
  fi

  local position=${#arguments[@]}
  case $command in
    compile) ((position == 0)) && _zedhelp_files source ;;
    check) _zedhelp_files input ;;
    decompile) ((position == 0)) && _zedhelp_files document program ;;
    unpack) ((position == 0)) && _zedhelp_files program ;;
    pack)
      if ((position == 0)); then
        _zedhelp_files program
      elif ((position == 1)); then
        _zedhelp_files source document
      fi
      ;;
    export | topics) ((position == 0)) && _zedhelp_files input ;;
    view)
      if ((position == 0)); then
        _zedhelp_files input
      elif ((position == 1)); then
        _zedhelp_topics "${words[0]}" "$(dequote "${arguments[0]}")"
      fi
      ;;
    import) _zedhelp_files markdown ;;
  esac
}
complete -F _zedhelp zedhelp
