#!/usr/bin/env bash
# The figures of docs/performance.md, in one run, after a default build:
#   bash bench/figures.sh [RUNS]      (RUNS of each locker; 5 by default)
# With SENTRIK_BEFORE=PROGRAM (an earlier build's program), that build runs
# beside this one in the pseudo-terminal, round by round, in the same run.
# It needs vlock for the side-by-side columns (apt install vlock) and prints
# the machine and the date first. No figure here is a test.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
cd "$(dirname "$0")/.."
runs=${1:-5}
build=build
for program in "$build/sentrik" "$build/bench/core_bench" "$build/bench/password_check_bench" \
               "$build/bench/lockers/lockers" "$build/bench/sound/sound_alarm_duration" \
               "$build/bench/sound/sound_tick_jitter"; do
  [[ -x $program ]] || { echo "no $program: build first (cmake --preset default && cmake --build --preset default)" >&2; exit 1; }
done
command -v vlock >/dev/null || echo "vlock is not installed (apt install vlock): its column stays empty" >&2

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(getconf _NPROCESSORS_ONLN) cores ($(nproc) used), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); $(uname -sr)"
echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC'); sentrik $("$build/sentrik" --version | cut -d' ' -f2), $(git rev-parse --short HEAD)"
echo
echo "## The core on the simulated PC (Google Benchmark, 10 repetitions)"
"$build/bench/core_bench" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '_(median|stddev) '
echo
echo "## The trial at start and one password check (Argon2id, interactive limits)"
"$build/bench/password_check_bench" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '_(median|stddev) '
echo
echo "## In an 80 x 25 pseudo-terminal, --sound off"
"$build/bench/lockers/lockers" "$build/sentrik" "$runs" 10 ${SENTRIK_BEFORE:+"$SENTRIK_BEFORE"}
echo
echo "## The tick thread while 51 tones sound back to back"
"$build/bench/sound/sound_tick_jitter" "$runs"
echo
echo "## The right password and the fifth wrong one to exit, with a recording"
"$build/bench/sound/sound_alarm_duration" "$build/sentrik" "$runs"
