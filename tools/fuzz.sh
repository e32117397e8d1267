#!/usr/bin/env bash
# Runs every fuzz target at once, each on its seed corpus for SECONDS, and
# prints one line per target: its executions and whether it found anything.
# Usage: tools/fuzz.sh SECONDS [BUILD_DIR]   (BUILD_DIR: build-fuzz, made by
# cmake --preset fuzz && cmake --build --preset fuzz). New inputs and any
# finding stay in BUILD_DIR/fuzz-runs/TARGET; the seeds are not touched.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh SECONDS [BUILD_DIR]}
build=${2:-build-fuzz}
# A target for each seed corpus (fuzz/corpus/TARGET, fuzz/TARGET_fuzz.cpp).
targets=()
for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
# An input that runs longer than this is a finding (a hang), not a wait: the
# slowest take milliseconds.
input_seconds=10

pids=()
for target in "${targets[@]}"; do
  runs=$build/fuzz-runs/$target
  mkdir -p "$runs/corpus"
  rm -f "$runs"/crash-* "$runs"/leak-* "$runs"/timeout-* "$runs"/oom-*
  "$build/fuzz/${target}_fuzz" "$runs/corpus" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout="$input_seconds" -print_final_stats=1 -artifact_prefix="$runs/" \
    >"$runs/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[i]}
  runs=$build/fuzz-runs/$target
  status=0
  wait "${pids[i]}" || status=$?
  executions=$(awk '/stat::number_of_executed_units/ { print $2 }' "$runs/log")
  rate=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$runs/log")
  findings=$(find "$runs" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
               -o -name 'oom-*' \) | wc -l)
  if ((status != 0 || findings != 0)); then
    failed=1
    echo "fuzz $target: FOUND a fault (status $status) after ${executions:-?} executions; see $runs/log:"
    grep -vE '^(#[0-9]+|INFO:|\s*NEW_FUNC|\s+#[0-9]+ )' "$runs/log" | sed -n '1,30p'
  else
    echo "fuzz $target: ${executions} executions in ${seconds} s (${rate} a second), nothing found"
  fi
done
exit "$failed"
