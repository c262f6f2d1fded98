#!/usr/bin/env bash
# Runs every benchmark of a build once and prints its figures.
#   scripts/bench.sh [--short] [build dir, default build]
# --short: a few iterations each (Google Benchmark programs with a small
# minimum time, the timed drivers with --quick), as CI runs them. Every
# benchmark checks once, outside its timing, that it did the work it names;
# a failed check or a crash fails the run. There are no thresholds.
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
if [ "${1:-}" = "--short" ]; then
  short=1
  shift
fi
dir=${1:-build}
shopt -s nullglob
status=0
ran=0
for src in bench/bench_*.cpp; do
  name=$(basename "$src" .cpp)
  exe=$dir/bench/$name
  if [ ! -x "$exe" ]; then
    echo "bench: $name was not built"
    status=1
    continue
  fi
  args=()
  if grep -q BENCHMARK_MAIN "$src"; then
    [ $short -eq 1 ] && args+=(--benchmark_min_time=0.01)
  else
    [ $short -eq 1 ] && args+=(--quick)
  fi
  echo "bench: $name ${args[*]}"
  log=$(mktemp)
  rc=0
  "$exe" "${args[@]}" >"$log" 2>&1 || rc=$?
  grep -v -E '^\*\*\*WARNING\*\*\* Library was built as DEBUG' "$log" || true
  if [ $rc -ne 0 ] || grep -q 'ERROR OCCURRED' "$log"; then
    echo "bench: $name FAILED (status $rc)"
    status=1
  fi
  rm -f "$log"
  ran=$((ran + 1))
done
echo "bench: $ran benchmarks run"
exit $status
