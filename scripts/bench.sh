#!/usr/bin/env bash
# Runs every benchmark of a build once and prints its figures.
#   scripts/bench.sh [--short] [build dir, default build]
# --short: every program with --quick (every case on a small size; the
# Google Benchmark programs also with a small minimum time), as CI runs
# them. Every benchmark checks, outside its timing, that it did the work it
# names ("check: ... ok" lines); a failed check, a crash or a refused option
# fails the run. There are no thresholds. Ends with one line per program.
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
summary=()
for src in bench/bench_*.cpp; do
  name=$(basename "$src" .cpp)
  exe=$dir/bench/$name
  if [ ! -x "$exe" ]; then
    echo "bench: $name was not built"
    status=1
    continue
  fi
  args=()
  if [ $short -eq 1 ]; then
    args+=(--quick)
    grep -q 'benchmark/benchmark.h' "$src" && args+=(--benchmark_min_time=0.01)
  fi
  echo "bench: $name ${args[*]}"
  log=$(mktemp)
  rc=0
  start=$SECONDS
  "$exe" "${args[@]}" >"$log" 2>&1 || rc=$?
  grep -v -E '^\*\*\*WARNING\*\*\* Library was built as DEBUG' "$log" || true
  checks=$(grep -c '^check: .* ok$' "$log" || true)
  if [ $rc -ne 0 ] || grep -q 'ERROR OCCURRED\|check FAILED' "$log"; then
    summary+=("bench: $name FAILED (status $rc, $((SECONDS - start)) s)")
    status=1
  elif [ "$checks" -eq 0 ]; then
    summary+=("bench: $name FAILED (no check ran)")
    status=1
  else
    summary+=("bench: $name ok ($checks checks passed, $((SECONDS - start)) s)")
  fi
  rm -f "$log"
  ran=$((ran + 1))
done
printf '%s\n' "${summary[@]}"
echo "bench: $ran benchmarks run"
exit $status
