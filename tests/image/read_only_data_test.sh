#!/usr/bin/env bash
# The viewer's read-only data lies in no executable segment: its tables and
# texts are never run, and bytes mapped executable are bytes an attacker
# can jump into. The packed program has no section headers, so the
# sections are placed through the linked viewer, whose program headers the
# packed program must have unchanged.
#   read_only_data_test.sh READELF VIEWER PROGRAM
set -euo pipefail
readelf=$1 viewer=$2 program=$3

segments() { "$readelf" -lW "$1" | grep -E '^ +[A-Z_]+ +0x'; }
if [ "$(segments "$viewer")" != "$(segments "$program")" ]; then
  echo "the packed program's program headers are not the linked viewer's" >&2
  exit 1
fi
"$readelf" -lW "$viewer" | awk '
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
