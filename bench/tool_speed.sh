#!/usr/bin/env bash
# How fast zedhelp compiles and checks a very large help source, beside
# `wc -l` reading the same file: the ratios hold across machines, and the
# two sizes show whether the cost stays linear.
#
#   bench/tool_speed.sh ZEDHELP [MEGABYTES...]     (default: 10 100)
#   bench/tool_speed.sh ZEDHELP --source FILE.zhs  (a source of real prose)
#   cmake --build BUILD --target tool_speed        (with -DZEDIRU_BENCHMARKS=ON)
#
# For each size it writes a generated source (topics of a few dozen lines
# with links, underscore links, highlights, rules, escapes and glyphs, clean
# under `check --werror`) into a temporary directory, warms the page cache,
# and prints the best of five runs of each command in seconds. A command
# that fails stops the run: a slow wrong answer is no benchmark. A second
# table times the exports of the compiled document beside compile and
# beside `cp -r` of the site, the least that writing so many pages costs.
#
# With --source, the one row is for the given source (the generated text
# is one line repeated in a few shapes; real prose is what authors write:
# bench/manual_pages.py builds a document of this machine's manual pages,
# which `zedhelp decompile` turns into a source). Its findings are its
# own: check may report them, and compile is run with --force.
set -euo pipefail

if [[ $# -lt 1 || ! -x $1 || ($# -ge 2 && $2 == --source && ($# -ne 3 || ! -f $3)) ]]; then
  echo "usage: $0 ZEDHELP [MEGABYTES...] | $0 ZEDHELP --source FILE" >&2
  exit 2
fi
zedhelp=$1
shift
given=""
if [[ $# -eq 2 && $1 == --source ]]; then given=$2; fi
if [[ $# -eq 0 ]]; then set -- 10 100; fi
sizes=("$@")
runs=5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# About 2,000 bytes a topic.
generate() {
  awk -v topics="$1" '
  BEGIN {
    srand(7)
    print "# A generated help source for timing the tool."
    print "@title Generated help: " topics " topics"
    print ""
    print "@topic CONTENTS"
    print "╔══════════════════════════════════════════════════════════════════════╗"
    print "║                     *Generated help*, for timing                    ║"
    print "╚══════════════════════════════════════════════════════════════════════╝"
    print "Start with [SECTION 1], or read the [HELP]. Words: {word} and {terms}."
    print ""
    print "@topic HELP"
    print "TAB selects a link, ENTER follows it. Back to the [CONTENTS]."
    print ""
    print "@topic ___"
    print "A glossary entry of three underscores. Back to the [CONTENTS]."
    print ""
    print "@topic ____"
    print "A glossary entry of four underscores. Back to the [CONTENTS]."
    print ""
    for (n = 1; n <= topics; ++n) {
      print "@topic SECTION " n
      print "┌──────────────────────────────────────────────────────────────────────┐"
      print "│ *Section " n "* of the generated help"
      print "└──────────────────────────────────────────────────────────────────────┘"
      for (line = 0; line < 30; ++line) {
        r = int(rand() * 8)
        if (r == 0) print "~"
        else if (r == 1) print " ► See [SECTION " int(rand() * topics) + 1 "] for more, or the {word} entry."
        else if (r == 2) print "Plain text with a *highlight* and the glyphs é, ü, ñ, α, ± and °."
        else if (r == 3) print "A literal \\[bracket\\], a \\*star\\* and a backslash \\\\ in one line."
        else if (r == 4) print ""
        else print "The quick brown fox jumps over the lazy dog, line " line " of " n "."
      }
      if (n < topics) print "Next: [SECTION " n + 1 "].  Back to the [CONTENTS]."
      else print "Back to the [CONTENTS]."
      print ""
    }
  }'
}

# The best wall time of `runs` runs of the command, in seconds.
best_of() {
  local best="" start end elapsed
  for ((run = 0; run < runs; ++run)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    elapsed=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')
    if [[ -z $best ]] || awk -v a="$elapsed" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$elapsed
    fi
  done
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

header() {
  printf '%8s %9s %9s %8s %9s %8s %9s %8s\n' \
    size "wc -l" compile "/wc" check "/wc" "check doc" "/wc"
}

if [[ -n $given ]]; then
  document=$work/given.hlp
  # Findings exit 1; only a failure to run (2 and up) stops the row.
  findings_allowed() { "$@" >/dev/null 2>&1 || (($? == 1)); }
  wc -l "$given" >/dev/null
  findings_allowed "$zedhelp" compile --force "$given" -o "$document"
  wc=$(best_of wc -l "$given")
  compile=$(best_of findings_allowed "$zedhelp" compile --force "$given" -o "$document")
  check=$(best_of findings_allowed "$zedhelp" check "$given")
  check_document=$(best_of findings_allowed "$zedhelp" check "$document")
  header
  megabytes=$(awk -v b="$(stat -c %s "$given")" 'BEGIN { printf "%.0f", b / 1e6 }')
  printf '%6s MB %9s %9s %8s %9s %8s %9s %8s\n' "$megabytes" "$wc" \
    "$compile" "$(ratio "$compile" "$wc")" "$check" "$(ratio "$check" "$wc")" \
    "$check_document" "$(ratio "$check_document" "$wc")"
  exit 0
fi

# Compile times by size, for the export table.
declare -A compiled

header
for megabytes in "${sizes[@]}"; do
  source=$work/big.zhs
  document=$work/big.hlp
  generate $((megabytes * 1000000 / 2000)) >"$source"
  wc -l "$source" >/dev/null
  "$zedhelp" compile "$source" -o "$document"
  "$zedhelp" check --werror "$source"
  wc=$(best_of wc -l "$source")
  compile=$(best_of "$zedhelp" compile "$source" -o "$document")
  check=$(best_of "$zedhelp" check "$source")
  check_document=$(best_of "$zedhelp" check "$document")
  printf '%6s MB %9s %9s %8s %9s %8s %9s %8s\n' "$megabytes" "$wc" \
    "$compile" "$(ratio "$compile" "$wc")" "$check" "$(ratio "$check" "$wc")" \
    "$check_document" "$(ratio "$check_document" "$wc")"
  compiled[$megabytes]=$compile
done

printf '\n%8s %9s %9s %8s %9s %9s %8s\n' \
  size compile "text" "/comp" "cp -r" "html" "/cp"
for megabytes in "${sizes[@]}"; do
  source=$work/big.zhs
  document=$work/big.hlp
  generate $((megabytes * 1000000 / 2000)) >"$source"
  "$zedhelp" compile "$source" -o "$document"
  "$zedhelp" export --html "$document" -o "$work/site"
  text=$(best_of "$zedhelp" export --text "$document" -o "$work/big.txt")
  copy=$(best_of sh -c "rm -rf '$work/copy' && cp -r '$work/site' '$work/copy'")
  html=$(best_of sh -c "rm -rf '$work/site' && '$zedhelp' export --html '$document' -o '$work/site'")
  printf '%6s MB %9s %9s %8s %9s %9s %8s\n' "$megabytes" "${compiled[$megabytes]}" \
    "$text" "$(ratio "$text" "${compiled[$megabytes]}")" "$copy" "$html" "$(ratio "$html" "$copy")"
  rm -rf "$work/site" "$work/copy"
done
