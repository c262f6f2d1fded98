#!/usr/bin/env bash
# adif-import and adif-export on a terminal, in tmux: a progress line while
# thousands of records go through, erased at the end; none with --quiet, and
# none when stderr is not a terminal.
#   adif_progress_tmux.sh TAVO_LOG
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sock=tavo-adif-progress-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
source "$here/../support/tmux_wait.sh"
capture() { tmux -L "$sock" capture-pane -p -t t; }
fail() {
  echo "FAIL: $*"
  capture
  exit 1
}

# 30,000 contacts with a Ten-Ten number each.
python3 - "$work/big.adi" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("made by the test\n<EOH>\n")
    for i in range(30000):
        call = "K%dAB" % i
        f.write("<CALL:%d>%s<QSO_DATE:8>20240101<TIME_ON:4>%02d%02d<TEN_TEN:%d>%d<EOR>\n"
                % (len(call), call, i // 60 % 24, i % 60, len(str(i + 1)), i + 1))
PY
"$tool" --dir "$work/log" create >/dev/null
"$tool" --dir "$work/quiet" create >/dev/null

tmux -L "$sock" new-session -d -s t -x 150 -y 20 "bash --norc --noprofile"
tmux -L "$sock" pipe-pane -t t -o "cat >> '$work/pane.raw'"
run() {
  tmux -L "$sock" send-keys -t t "$1; echo END-\$?-$2" Enter
  wait_for "END-0-$2" || fail "$2 did not end with status 0"
}
run "'$tool' --dir '$work/log' adif-import '$work/big.adi'" import
run "'$tool' --dir '$work/log' adif-export '$work/out.adi'" export
capture | grep -qF "30000 contacts imported" || fail "no import summary"
capture | grep -qF "30000 contacts exported" || fail "no export summary"
# Shown while it ran (the raw output keeps it), gone from the screen.
grep -aqE "[0-9]+ records, [0-9]+%" "$work/pane.raw" || fail "no progress line was written"
capture | grep -qE "records, [0-9]+%" && fail "the progress line was not erased"

: > "$work/pane.raw"
run "'$tool' --dir '$work/quiet' adif-import --quiet '$work/big.adi'" quiet
run "'$tool' --dir '$work/quiet' adif-export --quiet '$work/out2.adi'" quiet-export
grep -aqE "records, [0-9]+%" "$work/pane.raw" && fail "--quiet still showed progress"

# Not a terminal: nothing but the summary.
"$tool" --dir "$work/quiet" adif-export "$work/out3.adi" 2> "$work/err"
[ "$(cat "$work/err")" = "30000 contacts exported, 0 modes written as APP_TAVO_MODE" ] ||
  fail "stderr to a file holds more than the summary: $(head -c 200 "$work/err")"
echo "adif progress: ok"
