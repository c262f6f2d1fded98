#!/usr/bin/env bash
# End-to-end run of tavo in a real terminal: a detached tmux pane of 80x25,
# once with TERM=tmux-256color and once with TERM=xterm-256color.
# Usage: e2e_tmux_test.sh TAVO FATAL_PROBE TAVO_LOG
set -u

TAVO=$1
PROBE=$2
TAVO_LOG=$3
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

# Box characters are compared as characters, not bytes.
export LC_ALL=C.UTF-8
unset TMUX # a private server, even when run inside tmux
WORK=$(mktemp -d)
export TMUX_TMPDIR=$WORK
RUNS=0
SOCK=tavo-e2e-$$-$RUNS
T() { tmux -u -L "$SOCK" -f /dev/null "$@"; }
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
trap cleanup EXIT
# The menu opens the log: an empty one.
export TAVO_DIR=$WORK/log TAVO_PRINTER=$WORK/log/printer.out
"$TAVO_LOG" --dir "$TAVO_DIR" create || { echo "FAIL: tavo-log create"; exit 1; }

failures=0
fail() { echo "FAIL [$CASE]: $*"; failures=$((failures + 1)); }

capture() { T capture-pane -p -t e2e "$@" 2>/dev/null; }
. "$(dirname "$0")/../support/tmux_wait.sh"
# An SGR sequence that holds the parameter.
sgr() { printf '\033\\[([0-9]*;)*%s(;[0-9]*)*m' "$1"; }

expect_screen() { wait_for "$1" || { fail "screen lacks: $1"; capture | sed 's/^/  | /'; }; }
# Line (1-based) of the pane must hold the text at the column (1-based).
expect_at() {
  local row=$1 col=$2 text=$3 line
  line=$(capture | sed -n "${row}p")
  [ "${line:$((col - 1)):${#text}}" = "$text" ] || fail "row $row col $col: want '$text', got '$line'"
}

bar_row() { capture -e | sed -n "$1p" | grep -cE "$(sgr 44)"; }
# Waits until the bar is on row $1 and not on row $2.
wait_bar() {
  local i
  for i in $(seq 1 100); do
    [ "$(bar_row "$1")" -ge 1 ] && [ "$(bar_row "$2")" -eq 0 ] && return 0
    sleep 0.05
  done
  return 1
}

# Starts a program in a fresh session of COLS x ROWS (80 x 25 unless set);
# its exit status goes to $STATUS.
start() {
  local term=$1
  shift
  STATUS=$WORK/status.$RANDOM
  printf '#!/bin/sh\nTERM=%s "$@"\necho $? > %s\nexec sleep 600\n' "$term" "$STATUS" > "$WORK/run.sh"
  chmod +x "$WORK/run.sh"
  # A fresh server each time: a new session on a server that is still
  # exiting after its last session was killed fails now and then.
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK=tavo-e2e-$$-$RUNS
  T new-session -d -s e2e -x "${COLS:-80}" -y "${ROWS:-25}" "$WORK/run.sh" "$@" || { fail "tmux new-session"; return 1; }
}

for term in tmux-256color xterm-256color; do
  CASE="menu $term"
  start "$term" "$TAVO" NOTSR
  expect_screen "Q0XY's Tavo"
  # The bar is drawn last: once it shows, the whole menu has reached the pane.
  wait_bar 5 6 || fail "the bar never showed on row 5"
  # The banner at the top left, the frame and title at their columns.
  # (capture-pane drops trailing blanks)
  expect_at 1 1 " Tavo"
  expect_at 2 1 " release 1.0"
  expect_at 4 49 "╓"
  expect_at 4 50 " Q0XY's Tavo "
  expect_at 4 63 "╖"
  expect_at 13 49 "╙"
  expect_at 13 63 "╜"
  row=5
  for item in " Enter # " " Find-number " " Find-call " " Pack " " Submit " " Print " " Browse " " Exit "; do
    expect_at $row 49 "║$item"
    expect_at $row 63 "║"
    row=$((row + 1))
  done
  # Colours: items yellow on red, the bar yellow on blue on the first item.
  colored=$(capture -e)
  echo "$colored" | sed -n 6p | grep -qE "$(sgr 41)" || fail "no red background on row 6"
  echo "$colored" | sed -n 6p | grep -qE "$(sgr 93)" || fail "no yellow text on row 6"
  [ "$(bar_row 5)" -ge 1 ] || fail "the bar is not on row 5"
  [ "$(bar_row 6)" -eq 0 ] || fail "row 6 holds the bar before Down"
  T send-keys -t e2e Down
  wait_bar 6 5 || { fail "Down did not move the bar to row 6"; capture -e | sed -n 5,6p | cat -v; }
  # Esc stays in the menu, which is drawn again with the bar on the last
  # choice (none yet: the first item).
  T send-keys -t e2e Escape
  wait_bar 5 6 || fail "after Esc the bar is not back on row 5"
  expect_screen "Q0XY's Tavo"
  # Up from the first item wraps to " Exit "; Enter ends with status 1. The
  # program that moves the bar after Esc is still running.
  T send-keys -t e2e Up
  wait_bar 12 5 || fail "Up did not move the bar to row 12"
  [ -s "$STATUS" ] && fail "Esc ended the program"
  T send-keys -t e2e Enter
  if wait_file "$STATUS"; then
    [ "$(cat "$STATUS")" = 1 ] || fail "exit status $(cat "$STATUS"), want 1"
  else
    fail "the program did not end after Exit"
  fi
  wait_gone "Q0XY's Tavo" || fail "the menu is still on the terminal after the end"

  CASE="resize $term"
  # The display's rows follow the terminal: started at 100 x 40 and shrunk
  # to 80 x 25 the menu goes on; only below 80 x 24 comes the request.
  COLS=100 ROWS=40 start "$term" "$TAVO" NOTSR
  expect_screen "Q0XY's Tavo"
  wait_bar 5 6 || fail "the bar never showed on row 5"
  T resize-window -t e2e -x 80 -y 25
  T send-keys -t e2e Down
  wait_bar 6 5 || { fail "no menu at 80 x 25 after the shrink"; capture | sed 's/^/  | /'; }
  expect_at 4 50 " Q0XY's Tavo "
  capture | grep -qF "Please enlarge" && fail "a request to enlarge at 80 x 25"
  T resize-window -t e2e -x 70 -y 20
  expect_screen "Please enlarge the terminal to 80 x 24 (now 70 x 20)"
  T resize-window -t e2e -x 80 -y 30
  expect_screen "Q0XY's Tavo"
  wait_bar 6 5 || fail "the menu did not come back at 80 x 30"
  T send-keys -t e2e Up Up Enter
  if wait_file "$STATUS"; then
    [ "$(cat "$STATUS")" = 1 ] || fail "exit status $(cat "$STATUS"), want 1"
  else
    fail "the program did not end after Exit"
  fi

  # An unknown hot-key name takes the path of a refused registration.
  CASE="resident refused $term"
  start "$term" env TAVO_HOTKEY=Hyper+X "$TAVO"
  if wait_file "$STATUS"; then
    [ "$(cat "$STATUS")" = 0 ] || fail "exit status $(cat "$STATUS"), want 0"
  else
    fail "the program did not end"
  fi
  expect_screen "  Unable to go resident with Tavo Manager"

  CASE="fatal report $term"
  start "$term" "$PROBE"
  if wait_file "$STATUS"; then
    [ "$(cat "$STATUS")" = 221 ] || fail "exit status $(cat "$STATUS"), want 221"
  else
    fail "the probe did not end"
  fi
  expect_screen "Program halted."
  expect_screen "Error # 221 (Index file not open)"
  expect_screen "Index not open."
  expect_screen "[GoTop/FindFirstRec]"
  expect_screen "$(printf '%080d' 0 | tr 0 -)"
  wait_gone "screen text line" || fail "the program's own screen stayed after the end"
  # The report's rows come in their order.
  order=$(capture | grep -nE '^(Program halted\.|Error # 221|Index not open\.|\[GoTop)' | cut -d: -f2 | cut -c1-5 | tr '\n' ' ')
  [ "$order" = "Progr Error Index [GoTo " ] || fail "report rows out of order: $order"
done

T kill-server >/dev/null 2>&1
if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "e2e: all checks passed"
