#!/usr/bin/env bash
# The viewer's read-only data lies in no executable segment: its tables and
# texts are never run, and bytes mapped executable are bytes an attacker
# can jump into. Reads the program headers of the packed program.
#   read_only_data_test.sh READELF PROGRAM
set -euo pipefail
readelf=$1 program=$2

"$readelf" -lW "$program" | awk '
  # The program headers, in order: the flags of each (R, W, E).
  /^ +[A-Z_]+ +0x/ && !mapping {
    flags[count++] = $0
  }
  /Section to Segment mapping/ { mapping = 1; next }
  mapping && /^ +[0-9]+ / {
    index_ = $1 + 0
    for (field = 2; field <= NF; ++field) {
      if ($field !~ /^\.rodata/) continue
      found = 1
      # The flags column is the one before the alignment, the last.
      header = flags[index_]
      sub(/ +0x[0-9a-f]+$/, "", header)
      if (header ~ /E$/) {
        printf "segment %d holds %s and is executable\n", index_, $field
        bad = 1
      }
    }
  }
  END {
    if (!found) { print "no .rodata section in any segment"; exit 1 }
    exit bad
  }'
echo "read-only data is not executable"
