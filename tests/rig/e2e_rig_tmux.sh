#!/usr/bin/env bash
# End-to-end runs of Enter # with a radio: the real rigctld with its dummy
# rig (model 1) on 127.0.0.1 at a free port, set with rigctl; tavo NOTSR and
# the resident pop-up in detached tmux panes of 80x25; the stored contacts
# read back with dbfread. Then daemons that refuse, stay silent or answer
# garbage. Usage: e2e_rig_tmux.sh TAVO TAVO_LOG
set -u

TAVO=$1
TAVO_LOG=$2
HERE=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
FILES="$PY $HERE/../app/log_files.py"
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
command -v rigctld >/dev/null && command -v rigctl >/dev/null ||
  { echo "FAIL: rigctld and rigctl are needed (libhamlib-utils)"; exit 1; }
$PY -c 'import dbfread' || { echo "FAIL: dbfread is needed"; exit 1; }

export LC_ALL=C.UTF-8 TZ=UTC
unset TMUX COUNTRY NO_COLOR TAVO_HOTKEY TAVO_HEAP TAVO_RIG TAVO_RIG_WAIT
WORK=$(mktemp -d)
export TMUX_TMPDIR=$WORK
RUNS=0
SOCK=none
PIDS=()
T() { tmux -u -L "$SOCK" -f /dev/null "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL [$CASE]: $*"; failures=$((failures + 1)); }

capture() { T capture-pane -p -t e2e 2>/dev/null; }
. "$HERE/../support/tmux_wait.sh"
row_text() { capture | sed -n "$1p"; }
wait_at() {
  local row=$1 col=$2 text=$3 i line
  for i in $(seq 1 200); do
    line=$(row_text "$row")
    [ "${line:$((col - 1)):${#text}}" = "$text" ] && return 0
    sleep 0.05
  done
  return 1
}
expect_at() {
  wait_at "$1" "$2" "$3" || { fail "row $1 col $2: want '$3', got '$(row_text "$1")'"; }
}
keys() { T send-keys -t e2e "$@"; }
type_text() { T send-keys -t e2e -l "$1"; }

free_port() { $PY -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
# Established TCP connections to 127.0.0.1:$1 (from /proc/net/tcp).
connections() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p=":$hex" 'NR > 1 && $3 == "0100007F" p && $4 == "01"' /proc/net/tcp | wc -l
}
wait_connections() {
  local i
  for i in $(seq 1 200); do
    [ "$(connections "$1")" -eq "$2" ] && return 0
    sleep 0.05
  done
  return 1
}

# The dummy rig.
CASE="rigctld"
PORT=$(free_port)
rigctld -m 1 -T 127.0.0.1 -t "$PORT" >"$WORK/rigctld.log" 2>&1 &
PIDS+=($!)
rig() { rigctl -m 2 -r "127.0.0.1:$PORT" "$@"; }
for i in $(seq 1 200); do rig f >/dev/null 2>&1 && break; sleep 0.05; done
rig f >/dev/null 2>&1 || { echo "FAIL: rigctld did not start"; cat "$WORK/rigctld.log"; exit 1; }
RIG=127.0.0.1:$PORT

LOG=$WORK/log
"$TAVO_LOG" --dir "$LOG" create || { echo "FAIL: tavo-log create"; exit 1; }

# Starts a program in a fresh tmux server with TAVO_RIG=$1 (and
# TAVO_RIG_WAIT=$WAIT); its exit status goes to $STATUS.
start() {
  local rigSetting=$1
  shift
  STATUS=$WORK/status.$RUNS.$RANDOM
  RUNTIME=$WORK/run.$RANDOM
  mkdir -m 700 "$RUNTIME"
  printf '#!/bin/sh\nTERM=tmux-256color TAVO_DIR="%s" TAVO_PRINTER="%s" TAVO_RIG="%s" TAVO_RIG_WAIT="%s" SHELL="%s" XDG_RUNTIME_DIR="%s" "$@"\necho $? > %s\nexec sleep 600\n' \
    "$LOG" "$LOG/printer.out" "$rigSetting" "${WAIT:-}" "$WORK/shell" "$RUNTIME" "$STATUS" > "$WORK/run.sh"
  chmod +x "$WORK/run.sh"
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK=tavo-rig-e2e-$$-$RUNS
  T new-session -d -s e2e -x 80 -y 25 "$WORK/run.sh" "$@" || { fail "tmux new-session"; return 1; }
}
menu() { wait_at 13 49 "╙" || { fail "no main menu"; capture | sed 's/^/  | /'; }; }
# Enter # from the menu (the bar on its first item); waits for the form.
enter() {
  menu
  keys E
  wait_at 14 49 "╙" || { fail "no contact form"; capture | sed 's/^/  | /'; }
}
# Types the callsign, finishes the form and answers $1 (a, m or d).
finish() {
  type_text "$1"
  keys C-w
  wait_for "<A>dd, <M>odify, <D>on't Add" || fail "no question"
  keys "$2"
}
quit() {
  menu
  keys Up Enter
  wait_file "$STATUS" || fail "tavo did not end"
}
expect_dump() {
  local got
  got=$($FILES dump "$LOG")
  [ "$got" = "$1" ] || { fail "records differ"; diff <(echo "$1") <(echo "$got") | sed 's/^/  | /'; }
}
TODAY=$(date +%m/%d/%y)

# --------------------------------------------------------------------------
CASE="tavo-log rig"
rig F 28400000 M USB 2400 || fail "rigctl"
out=$(TAVO_RIG=$RIG "$TAVO_LOG" rig) || fail "status $?"
[ "$(echo "$out" | head -1)" = "28.400 SSB" ] || fail "printed: $out"
echo "$out" | grep -qF "rigctld at $RIG: 28400000 Hz, mode USB" || fail "printed: $out"
out=$(TAVO_RIG=127.0.0.1:$(free_port) "$TAVO_LOG" rig 2>&1) && fail "status 0 without a rig"
echo "$out" | grep -qF "Rig: connection refused at 127.0.0.1:" || fail "printed: $out"

# --------------------------------------------------------------------------
CASE="enter with the dummy rig"
# A busy machine (the whole suite at once) can hold the daemon past the
# 60 ms that Enter # waits as shipped: these runs wait longer. The faults
# below run with the wait as shipped.
WAIT=3000
start "$RIG" "$TAVO" NOTSR
enter
expect_at 7 56 "28.400"
expect_at 8 56 "SSB"
finish q1aa a
rig F 7025000 M CW 500 || fail "rigctl"
enter
expect_at 7 56 "7.0250"
expect_at 8 56 "CW "
# One connection, kept open between contacts while the menu runs.
[ "$(connections "$PORT")" -eq 1 ] || fail "$(connections "$PORT") connections to the rig"
finish q2bb a
rig F 29600000 M FM 15000 || fail "rigctl"
enter
expect_at 7 56 "29.600"
expect_at 8 56 "FM "
# Modify keeps what the form held, whatever the rig says now.
rig F 14200000 M LSB 2400 || fail "rigctl"
finish q3cc m
wait_gone "<A>dd, <M>odify" || fail "the question stayed after M"
expect_at 7 56 "29.600"
expect_at 8 56 "FM "
keys C-w
wait_for "<A>dd, <M>odify, <D>on't Add" || fail "no question"
keys a
# A field the operator changes keeps the change.
enter
expect_at 7 56 "14.200"
expect_at 8 56 "SSB"
type_text "q4dd"
keys Enter Enter Enter
type_text "14.201"
keys C-w
wait_for "<A>dd, <M>odify, <D>on't Add" || fail "no question"
keys a
quit
wait_connections "$PORT" 0 || fail "the connection outlived the program"
expect_dump " |$TODAY||Q1AA|28.400|SSB|||F||
 |$TODAY||Q2BB|7.0250|CW|||F||
 |$TODAY||Q3CC|29.600|FM|||F||
 |$TODAY||Q4DD|14.201|SSB|||F||"

# --------------------------------------------------------------------------
CASE="the pop-up with the dummy rig"
cat > "$WORK/shell" <<EOS
#!/bin/sh
exec env PS1='\$ ' HISTFILE=/dev/null bash --norc --noprofile -i
EOS
chmod +x "$WORK/shell"
rig F 21300000 M USB 2400 || fail "rigctl"
start "$RIG" "$TAVO"
wait_for "to activate" || fail "no banner"
keys M-Tab
enter
expect_at 7 56 "21.300"
expect_at 8 56 "SSB"
[ "$(connections "$PORT")" -eq 1 ] || fail "$(connections "$PORT") connections during the pop-up"
finish q5ee a
quit_popup() {
  menu
  keys Up Enter
  wait_gone "Q0XY's Tavo" || fail "the menu stayed after Exit"
}
quit_popup
# Resident and idle: nothing of the rig is held.
wait_connections "$PORT" 0 || fail "$(connections "$PORT") connections while resident and idle"
rig F 50125000 M USB 2400 || fail "rigctl"
keys M-Tab
enter
expect_at 7 56 "50.125"
finish q6ff a
quit_popup
wait_connections "$PORT" 0 || fail "connections while idle after the second pop-up"
type_text "exit"
keys Enter
wait_file "$STATUS" || fail "tavo did not end with the shell"
got=$($FILES dump "$LOG" | tail -2)
[ "$got" = " |$TODAY||Q5EE|21.300|SSB|||F||
 |$TODAY||Q6FF|50.125|SSB|||F||" ] || fail "stored: $got"

# --------------------------------------------------------------------------
# The faults: the form as without a rig, the reason once per run on the
# message row (the top row).
fake() {
  rm -f "$WORK/port"
  $PY "$HERE/fake_rig.py" "$1" "$WORK/port" &
  PIDS+=($!)
  wait_file "$WORK/port" || fail "the $1 server did not start"
  FAKE=127.0.0.1:$(cat "$WORK/port")
}
fault() {
  local setting=$1 reason=$2
  start "$setting" "$TAVO" NOTSR
  enter
  expect_at 1 1 "$reason"
  expect_at 7 56 "      "
  expect_at 8 56 "   "
  finish k1xx a
  wait_gone "$reason" || fail "the reason stayed after the form"
  enter
  row_text 1 | grep -qF "Rig:" && fail "the reason came a second time: $(row_text 1)"
  finish k2xx d
  quit
}
CASE="refused"
REFUSED=127.0.0.1:$(free_port)
fault "$REFUSED" "Rig: connection refused at $REFUSED"
CASE="silent"
fake silent
WAIT= # as shipped
fault "$FAKE" "Rig: no answer within 60 ms from $FAKE"
CASE="garbage"
WAIT=3000
fake garbage
fault "$FAKE" "Rig: unreadable answer from $FAKE"
CASE="outside the bands"
rig F 27185000 M AM 6000 || fail "rigctl"
fault "$RIG" "Rig: 27.185 MHz is in no amateur band, from $RIG"
got=$($FILES dump "$LOG" | tail -1)
[ "$got" = " |$TODAY||K1XX|||||F||" ] || fail "stored: $got"
out=$("$TAVO_LOG" --dir "$LOG" check 2>&1) || fail "tavo-log check: $out"

[ "$failures" -eq 0 ] && echo "PASS" || { echo "$failures failures"; exit 1; }
