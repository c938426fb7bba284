#!/usr/bin/env bash
# The viewer loads the C library and tinfo and nothing else: the C++
# runtime, the maths library or libgcc_s come in silently through one
# builtin or one static guard, and each costs start-up time and room.
#   libraries_test.sh READELF VIEWER
set -euo pipefail
readelf=$1 viewer=$2

needed=$("$readelf" -dW "$viewer" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
status=0
for library in $needed; do
  case $library in
    libc.so.* | libtinfo.so.*) ;;
    *) echo "the viewer needs $library" >&2; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "the viewer needs only: $(echo $needed)"
exit $status
