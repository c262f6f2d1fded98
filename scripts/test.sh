#!/usr/bin/env bash
# Builds Tavo and runs every test.
#   scripts/test.sh              ordinary build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

# The suite runs in one known environment, whatever the user's holds: none of
# the program's settings (TAVO_*; TAVO_NPM_DIR only places a test tool), no
# NO_COLOR or COUNTRY, a colour terminal type and a UTF-8 locale. The tests
# that need a setting set it themselves.
for v in $(compgen -e); do
  case $v in
  TAVO_NPM_DIR) ;;
  TAVO_*) unset "$v" ;;
  esac
done
unset NO_COLOR COUNTRY LC_ALL LC_CTYPE LANGUAGE PRINTER
export TERM=xterm-256color LANG=C.UTF-8

dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags+=(-DTAVO_SANITIZE=ON -DTAVO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja "${flags[@]}"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 600
