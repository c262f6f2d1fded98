#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while,
# starting from its seed corpus (fuzz/corpus/<target>/) with its dictionary
# (fuzz/dict/<target>.dict) where it has one. Prints the corpus size and the
# coverage each target reached.
#   scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-30}
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTAVO_FUZZ=ON -DTAVO_TESTS=OFF \
  -DTAVO_BENCH=OFF -DTAVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-fuzz -j "$(nproc)"
shopt -s nullglob
targets=(build-fuzz/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 1
fi
status=0
for t in "${targets[@]}"; do
  [ -x "$t" ] && [ -f "$t" ] || continue
  name=$(basename "$t")
  corpus=$(mktemp -d)
  seeds=fuzz/corpus/$name
  if [ -d "$seeds" ]; then
    cp "$seeds"/* "$corpus"/
  else
    echo "fuzz: $name has no seed corpus in $seeds"
    status=1
  fi
  args=(-max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
  [ -f "fuzz/dict/$name.dict" ] && args+=(-dict="fuzz/dict/$name.dict")
  echo "fuzz: $name for ${secs}s from $(ls "$corpus" | wc -l) seeds"
  log=$(mktemp)
  if ! "$t" "${args[@]}" "$corpus" >"$log" 2>&1; then
    tail -n 40 "$log"
    status=1
  fi
  # One line per target: executions, coverage (edges) and features from
  # the last status line, the corpus, and any figure the target prints.
  last=$({ grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" || true; } | tail -n 1)
  execs=$({ grep -E '^stat::number_of_executed_units' "$log" || true; } | awk '{print $2}')
  cov=$(echo "$last" | sed -nE 's/.* cov: ([0-9]+).*/\1/p')
  ft=$(echo "$last" | sed -nE 's/.* ft: ([0-9]+).*/\1/p')
  own=$({ grep -E "^$name: " "$log" || true; } | sed "s/^$name: //" | tr '\n' ';' | sed 's/;$//')
  echo "fuzz: $name: ${execs:-?} executions, coverage ${cov:-?} edges, ${ft:-?} features," \
    "corpus $(ls "$corpus" | wc -l) inputs${own:+, $own}"
  # The memo target must reach the memo blocks, not only the header.
  if [ "$name" = fuzz_memo_file ] && ! grep -qE '^fuzz_memo_file: memos read: [1-9]' "$log"; then
    echo "fuzz: fuzz_memo_file: FAILED: read no memo"
    status=1
  fi
  rm -rf "$corpus" "$log"
done
exit $status
