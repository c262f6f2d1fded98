#!/usr/bin/env bash
# Builds Tavo and starts the foreground log (tavo NOTSR) in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target tavo tavo-log
exec ./build/src/app/tavo NOTSR
