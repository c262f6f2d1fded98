#!/usr/bin/env bash
# Builds Tavo and starts the foreground log (tavo NOTSR) in this terminal.
# On the first run, when the log's directory holds no TAVO.DBF, an empty log
# is created there first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target tavo tavo-log
if [ -n "${TAVO_DIR:-}" ]; then
  dir=$TAVO_DIR
elif [ -n "${XDG_DATA_HOME:-}" ] && [ "${XDG_DATA_HOME#/}" != "$XDG_DATA_HOME" ]; then
  dir=$XDG_DATA_HOME/tavo
else
  dir=${HOME:-.}/.local/share/tavo
fi
# Names are found ignoring case, as tavo itself finds them.
if [ -z "$(find "$dir" -maxdepth 1 -iname TAVO.DBF 2>/dev/null | head -n 1)" ]; then
  ./build/src/logtool/tavo-log --dir "$dir" create
  echo "Created an empty log in $dir"
fi
exec ./build/src/app/tavo NOTSR
