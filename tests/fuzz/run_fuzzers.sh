#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded
# time from its seed corpus, with its dictionary:
#   tests/fuzz/run_fuzzers.sh [NAME_fuzzer...]   all harnesses when none given
# ZEDIRU_FUZZ_SECONDS sets the time per harness (default 60). The corpus is
# copied to a temporary directory first, so a run never grows the committed
# one. Exits 1 when a harness finds a crash, a leak or a hang; the input
# that shows it is kept in build-fuzz/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${ZEDIRU_FUZZ_SECONDS:-60}
build=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_dir=tests/fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEDIRU_TESTS=OFF -DZEDIRU_FUZZ=ON -DZEDIRU_WERROR=ON >/dev/null
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for source in "$fuzz_dir"/*_fuzzer.cpp; do
    names+=("$(basename "$source" .cpp)")
  done
fi
cmake --build "$build" --target "${names[@]}" -j "$jobs"

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=()
for name in "${names[@]}"; do
  corpus="$work/$name"
  mkdir -p "$corpus"
  cp -r "$fuzz_dir/corpus/$name/." "$corpus/"
  log="$work/$name.log"
  status=0
  # -timeout: one input that runs for 10 s counts as a hang.
  # timeout: a harness that does not end past its time (stuck at exit, say)
  # fails the run instead of holding it.
  timeout -k 10 $((seconds + 120)) \
  "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 \
    -dict="$fuzz_dir/$name.dict" -artifact_prefix="$artifacts/$name-" \
    -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
    echo "$name: FAILED after ${runs:-?} executions" >&2
    grep -E -A30 '^==[0-9]+==ERROR|runtime error|^SUMMARY|ALARM|deadly signal' "$log" | head -60 >&2 || true
    continue
  fi
  echo "$name: ${runs:-?} executions in ${seconds}s, no crash"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzers that found a fault: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
