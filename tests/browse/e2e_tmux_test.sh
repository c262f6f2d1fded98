#!/usr/bin/env bash
# End-to-end browse of the real log in a detached tmux pane of 80x25: the
# grid from the main menu, a scroll, a deletion, an edit, a jump and the way
# back to the menu; the table is read afterwards with dbfread.
# Usage: e2e_tmux_test.sh TAVO TAVO_LOG
set -u
. "$(dirname "$0")/../support/e2e_env.sh"

TAVO=$1
TAVO_LOG=$2
PY=/usr/bin/python3
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

export LC_ALL=C.UTF-8
unset TMUX
WORK=$(mktemp -d)
export TMUX_TMPDIR=$WORK
SOCK=tavo-browse-e2e-$$-$RANDOM
T() { tmux -u -L "$SOCK" -f /dev/null "$@"; }
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
e2e_end 170 cleanup

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
capture() { T capture-pane -p -t e2e 2>/dev/null; }
row() { capture | sed -n "$1p"; }
# Waits (at most ~30 s) until row $1 holds the text.
wait_row() {
  local i
  for i in $(seq 1 600); do
    row "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  return 1
}
# Waits until the cursor is at column $1, row $2 (from 0).
wait_cursor() {
  local i
  for i in $(seq 1 600); do
    [ "$(T display -p -t e2e '#{cursor_x},#{cursor_y}')" = "$1,$2" ] && return 0
    sleep 0.05
  done
  return 1
}
expect_row() { wait_row "$1" "$2" || { fail "row $1 lacks '$2'"; capture | sed 's/^/  | /'; }; }

# The log: 30 contacts, numbers rising with the record number.
LOG=$WORK/log
mkdir -p "$LOG"
"$TAVO_LOG" --dir "$LOG" create >/dev/null || { echo "FAIL: tavo-log create"; exit 1; }
DBF=$(ls "$LOG"/*.DBF "$LOG"/*.dbf 2>/dev/null | head -1)
"$PY" - "$DBF" <<'PYEOF' || { echo "FAIL: writing records"; exit 1; }
import datetime, sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp437')
t.open(dbf.READ_WRITE)
for i in range(1, 31):
    t.append((datetime.date(2026, 12, 1), '1200', 'Q0A%02d' % i, '28.400', 'SSB',
              '%06d' % i, '', False, 'Op%d' % i, 'Town'))
t.close()
PYEOF
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || { echo "FAIL: tavo-log reindex"; exit 1; }

STATUS=$WORK/status
printf '#!/bin/sh\nTERM=xterm-256color TAVO_DIR="%s" "%s" NOTSR\necho $? > %s\nexec sleep 600\n' \
  "$LOG" "$TAVO" "$STATUS" > "$WORK/run.sh"
chmod +x "$WORK/run.sh"
T new-session -d -s e2e -x 80 -y 25 "$WORK/run.sh" || { echo "FAIL: tmux new-session"; exit 1; }
send() { T send-keys -t e2e "$@"; }

wait_row 11 " Browse " || fail "no main menu"
send B
if ! wait_row 1 "F5=GoTo"; then
  fail "Browse from the main menu shows no grid"
  capture | sed 's/^/  | /'
  exit 1
fi
expect_row 1 "^U=Delete  Enter/ESC=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo  F6=Find"
expect_row 2 "DATE"
expect_row 3 "Q0A01"
expect_row 23 "Q0A21"
expect_row 24 "1/30"

# Down at the last data row scrolls by one line
for i in $(seq 1 20); do send Down; done
expect_row 24 "21/30"
send Down
expect_row 23 "Q0A22"
expect_row 3 "Q0A02"
expect_row 24 "22/30"

# ^U marks the current record (22)
send C-u
expect_row 24 "Del"

# F2 on the CALL cell of record 2 (top row): the text gets an X
send Home
expect_row 3 "Q0A01"
send Right Right
wait_cursor 15 2 || fail "the cursor did not reach the CALL cell"
send F2
# the edit puts the cursor after the text
wait_cursor 20 2 || fail "F2 did not start the edit"
send X Enter
expect_row 3 "Q0A01X"

# F5 17: record 17 on the first data row
send F5
expect_row 25 "Go to record"
send BSpace 1 7 Enter
expect_row 3 "Q0A17"
expect_row 24 "17/30"

# The grid follows the terminal: grown to 40 rows it fills them, the status
# and message rows at the bottom
T resize-window -t e2e -x 80 -y 40
expect_row 39 "17/30"
expect_row 39 "BROWSE"
expect_row 3 "Q0A17"
send Home
expect_row 39 "Rec:1/30"
for i in $(seq 1 25); do send Down; done
expect_row 39 "26/30"
expect_row 28 "Q0A26"
# shrunk to 25: the current record stays on the screen, on the last data row
T resize-window -t e2e -x 80 -y 25
expect_row 23 "Q0A26"
expect_row 24 "26/30"
expect_row 24 "BROWSE"
[ -z "$(row 25 | tr -d ' ')" ] || fail "row 25 holds '$(row 25)' after the resize"
send Down
expect_row 24 "27/30"
expect_row 23 "Q0A27"
expect_row 3 "Q0A07"
# the prompt on the message row, the data above it untouched
send F5
expect_row 25 "Go to record"
row 23 | grep -qF "Q0A27" || fail "the prompt overwrote the last data row: '$(row 23)'"
row 24 | grep -qF "27/30" || fail "the status row is gone: '$(row 24)'"
send BSpace BSpace 1 7 Enter
expect_row 3 "Q0A17"
expect_row 24 "17/30"

# Esc: back to the menu with the screen as it was
send Escape
expect_row 11 " Browse "
row 1 | grep -qF "F5=GoTo" && fail "the key help is still on row 1 after Esc"
row 3 | grep -qF "Q0A17" && fail "the grid is still on row 3 after Esc"

send Down Enter
for i in $(seq 1 200); do [ -s "$STATUS" ] && break; sleep 0.05; done
[ -s "$STATUS" ] || fail "the program did not end after Exit"

"$PY" - "$DBF" <<'PYEOF' || fail "the table does not hold the browse's changes"
import sys, dbfread
t = dbfread.DBF(sys.argv[1], load=True, encoding='cp437')
deleted = [r['CALL'] for r in t.deleted]
live = {r['NUMBER']: r for r in t.records}
ok = deleted == ['Q0A22'] and live['000001']['CALL'] == 'Q0A01X' and len(live) == 29
if not ok:
    print('deleted', deleted, 'record 1', live.get('000001'))
sys.exit(0 if ok else 1)
PYEOF

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS"
