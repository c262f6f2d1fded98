#!/usr/bin/env bash
# End-to-end runs of the resident pop-up in real terminals: tavo over a bash
# with a fixed prompt in detached tmux panes (80x25 and 120x40, TERM
# tmux-256color and xterm-256color).
# Usage: e2e_resident_tmux.sh TAVO TAVO_LOG [core|log]
#   core: the pop-up over the shell; log: the cases that need the log's
#   commands (Enter #, memo editing, a missing TAVO.DBF); journey: the
#   terminal's state handed back, nested shells, small terminals.
set -u
. "$(dirname "$0")/../support/e2e_env.sh"

TAVO=$1
TAVO_LOG=$2
PART=${3:-core}
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

export LC_ALL=C.UTF-8
unset TMUX
WORK=$(mktemp -d)
export TMUX_TMPDIR=$WORK
RUNS=0
SOCK=tavo-res-$$-$RUNS
T() { tmux -u -L "$SOCK" -f /dev/null "$@"; }
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
e2e_end "$([ "$PART" = log ] && echo 170 || echo 285)" cleanup

failures=0
fail() { echo "FAIL [$CASE]: $*"; failures=$((failures + 1)); }

# The user's shell: bash with a fixed prompt and nothing read at start.
cat > "$WORK/shell" <<EOS
#!/bin/sh
exec env PS1='\$ ' HISTFILE=/dev/null bash --norc --noprofile -i
EOS
chmod +x "$WORK/shell"

capture() { T capture-pane -p -t e2e "$@" 2>/dev/null; }
. "$(dirname "$0")/../support/tmux_wait.sh"
# What a pane shows and how: cells with colours, cursor place and
# visibility, the alternate screen and the input modes.
state() {
  capture -e -N
  T display -p -t e2e '#{cursor_x},#{cursor_y},#{cursor_flag},#{alternate_on},#{keypad_cursor_flag},#{keypad_flag},#{mouse_any_flag},#{mouse_sgr_flag},#{pane_width}x#{pane_height}'
}
# The prompt on a line of its own (capture-pane drops the trailing blank).
wait_prompt() {
  local i
  for i in $(seq 1 200); do
    capture | grep -qx '\$' && return 0
    sleep 0.05
  done
  return 1
}
expect_screen() { wait_for "$1" || { fail "screen lacks: $1"; capture | sed 's/^/  | /'; }; }
# Waits until the pane stops changing.
settle() {
  local a b i
  a=$(state)
  for i in $(seq 1 40); do
    sleep 0.1
    b=$(state)
    [ "$a" = "$b" ] && return 0
    a=$b
  done
}
bar_on_row() { capture -e | sed -n "$1p" | grep -cE $'\033\\[([0-9]*;)*44(;[0-9]*)*m'; }

# Starts tavo in a fresh session; its exit status goes to $STATUS.
start() {
  local term=$1 cols=$2 rows=$3
  shift 3
  STATUS=$WORK/status.$RANDOM
  RUNTIME=$WORK/run.$RANDOM
  mkdir -m 700 "$RUNTIME"
  mkdir -p "$WORK/data"
  # The menu opens the log: a run starts over one.
  [ -e "$WORK/data/TAVO.DBF" ] || "$TAVO_LOG" --dir "$WORK/data" create >/dev/null || fail "tavo-log create"
  printf '#!/bin/sh\nTERM=%s SHELL=%s TAVO_DIR=%s XDG_RUNTIME_DIR=%s "$@"\necho $? > %s\nexec sleep 600\n' \
    "$term" "$WORK/shell" "$WORK/data" "$RUNTIME" "$STATUS" > "$WORK/run.sh"
  chmod +x "$WORK/run.sh"
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK=tavo-res-$$-$RUNS
  T new-session -d -s e2e -x "$cols" -y "$rows" "$WORK/run.sh" "$@" || { fail "tmux new-session"; return 1; }
  wait_prompt || { fail "no prompt"; capture | sed 's/^/  | /'; return 1; }
}
# Types a command line into the shell.
run() { T send-keys -t e2e -l "$1"; T send-keys -t e2e Enter; }

# The pop-up and back: the menu over the screen, " Exit " chosen with Up
# and Enter (the bar starts on the item chosen last).
popup() {
  T send-keys -t e2e "${1:-M-Tab}"
  wait_for "Q0XY's Tavo" || { fail "no menu after the hot key"; capture | sed 's/^/  | /'; return 1; }
}
leave_popup() {
  local i
  for i in $(seq 1 100); do [ "$(bar_on_row 5)" -ge 1 ] || [ "$(bar_on_row 12)" -ge 1 ] && break; sleep 0.05; done
  [ "$(bar_on_row 12)" -ge 1 ] || T send-keys -t e2e Up
  for i in $(seq 1 100); do [ "$(bar_on_row 12)" -ge 1 ] && break; sleep 0.05; done
  T send-keys -t e2e Enter
  wait_gone "Q0XY's Tavo" || fail "the menu stayed after Exit"
}
# Captures, pops up, leaves, and compares with the capture.
popup_restores() {
  settle
  local before after
  before=$(state)
  popup "${1:-M-Tab}" || return 1
  leave_popup
  settle
  after=$(state)
  if [ "$before" != "$after" ]; then
    fail "the screen after the pop-up differs"
    diff <(echo "$before" | cat -v) <(echo "$after" | cat -v) | head -20 | sed 's/^/  | /'
  fi
}
# The bytes the shell receives for keys: od of what a raw read gets.
bytes_reaching_shell() {
  local n=$1
  shift
  rm -f "$WORK/raw"
  run "clear; stty raw -echo; echo 1 > $WORK/raw; dd bs=1 count=$n 2>/dev/null | od -An -tx1 | tr -s ' ' > $WORK/got; stty sane; echo DONE"
  # the keys go once the terminal is raw (they wait there for the read)
  wait_file "$WORK/raw" || fail "the shell did not make its terminal raw"
  "$@"
  wait_for DONE || fail "the shell did not get $n bytes"
  tr -d '\n' < "$WORK/got" | sed 's/^ //; s/ $//'
}

core() {
  for size in 80x25 120x40; do
    for term in tmux-256color xterm-256color; do
      cols=${size%x*}
      rows=${size#*x}
      CASE="banner $size $term"
      start "$term" "$cols" "$rows" "$TAVO" || continue
      line1=$(capture | sed -n 1p)
      [ "$line1" = " Tavo" ] || fail "row 1: '$line1'"
      expect_screen " press ALT-TAB to activate"
      run "echo hel''lo"
      expect_screen "hello"

      CASE="pop-up over the shell $size $term"
      popup_restores

      CASE="pop-up over less $size $term"
      seq 1 500 | sed 's/$/ a line of a long file/' > "$WORK/long.txt"
      run "less $WORK/long.txt"
      expect_screen "1 a line of a long file"
      [ "$(T display -p -t e2e '#{alternate_on}')" = 1 ] || fail "less is not on the alternate screen"
      popup_restores
      T send-keys -t e2e q
      wait_gone "a line of a long file" || fail "less did not end"

      CASE="pop-up over colours $size $term"
      run "clear; printf '\\033[38;5;202mOrange\\033[48;5;21m on blue\\033[0m \\033[38;2;10;200;30mgreen\\033[48;2;250;240;5m on yellow\\033[0m \\033[1;4;7mbold\\033[0m \\033[2mdim\\033[0m \\033[8mhidden\\033[0m \\033[53mover\\033[0m wide:\\344\\270\\200 euro:\\342\\202\\254\\n'"
      expect_screen "euro:"
      popup_restores
    done
  done

  CASE="a second pop-up starts on Exit"
  start tmux-256color 80 25 "$TAVO" || return
  popup
  leave_popup
  popup
  for i in $(seq 1 100); do [ "$(bar_on_row 12)" -ge 1 ] && break; sleep 0.05; done
  [ "$(bar_on_row 12)" -ge 1 ] || fail "the bar is not on Exit (row 12)"
  [ "$(bar_on_row 5)" -eq 0 ] || fail "the bar is on row 5"
  T send-keys -t e2e Enter
  wait_gone "Q0XY's Tavo" || fail "the menu stayed after Exit"

  CASE="the foreground job stops during the pop-up"
  run "while :; do echo x >> $WORK/grow; sleep 0.05; done"
  wait_file "$WORK/grow"
  sleep 0.3
  popup
  sleep 0.3
  a=$(wc -l < "$WORK/grow")
  sleep 0.6
  b=$(wc -l < "$WORK/grow")
  [ "$a" = "$b" ] || fail "the file grew during the pop-up ($a -> $b lines)"
  leave_popup
  sleep 0.6
  c=$(wc -l < "$WORK/grow")
  [ "$c" -gt "$b" ] || fail "the file did not grow after the pop-up ($b -> $c lines)"
  T send-keys -t e2e C-c
  # the loop ends and the shell takes keys again: said here, not as the
  # failures of every case after it
  run "clear; echo LOOP-\$((40 + 2))"
  wait_for "LOOP-42" || { fail "the shell did not come back after Ctrl-C"; capture | sed 's/^/  | /'; return; }
  run "clear"

  CASE="other modifiers reach the shell"
  got=$(bytes_reaching_shell 4 T send-keys -t e2e M-BTab)
  [ "$got" = "1b 1b 5b 5a" ] || fail "Alt+Shift+Tab reached the shell as '$got'"
  got=$(bytes_reaching_shell 10 T send-keys -t e2e -H 1b 5b 32 37 3b 37 3b 39 7e 61)
  [ "$got" = "1b 5b 32 37 3b 37 3b 39 7e 61" ] || fail "Ctrl+Alt+Tab reached the shell as '$got'"
  capture | grep -qF "Q0XY's Tavo" && fail "a pop-up came"

  CASE="resize, also during a pop-up"
  T resize-window -t e2e -x 100 -y 30
  sleep 0.3
  run "clear; stty size"
  expect_screen "30 100"
  popup
  T resize-window -t e2e -x 90 -y 28
  sleep 0.3
  leave_popup
  run "clear; stty size"
  expect_screen "28 90"

  CASE="a swap file while idle; exit 7"
  dir=$(ls -d "$RUNTIME"/tavo-* 2>/dev/null | head -1)
  [ -n "$dir" ] || fail "no private swap directory under XDG_RUNTIME_DIR"
  [ "$(stat -c %a "$dir" 2>/dev/null)" = 700 ] || fail "directory mode $(stat -c %a "$dir")"
  [ "$(stat -c %a "$dir/SWAP1.SWP" 2>/dev/null)" = 600 ] || fail "no SWAP1.SWP of mode 0600"
  [ -e "$dir/SWAP2.SWP" ] && fail "SWAP2.SWP exists while idle"
  # a job left behind keeps the pseudo-terminal open: the end still counts
  run "sleep 60 &"
  run "exit 7"
  if wait_file "$STATUS"; then
    [ "$(cat "$STATUS")" = 7 ] || fail "exit status $(cat "$STATUS"), want 7"
  else
    fail "tavo did not end with the shell"
  fi
  [ -e "$dir" ] && fail "the swap directory is left: $(ls "$dir")"

  CASE="TAVO_HOTKEY=Alt+T"
  start tmux-256color 80 25 env TAVO_HOTKEY=Alt+T "$TAVO" || return
  expect_screen " press ALT-T to activate"
  popup M-t
  leave_popup
  got=$(bytes_reaching_shell 2 T send-keys -t e2e M-Tab)
  [ "$got" = "1b 09" ] || fail "Alt+Tab reached the shell as '$got'"

  CASE="SIGTERM hangs up the shell"
  # the shell's parent is tavo
  run "clear; echo \$\$ > $WORK/pids; echo \$PPID >> $WORK/pids; printf '\\033[?1049h\\033[?1000h'"
  wait_file "$WORK/pids"
  sleep 0.3
  kill -TERM "$(sed -n 2p "$WORK/pids")"
  wait_file "$STATUS" || fail "tavo did not end on SIGTERM"
  sleep 0.3
  # gone, or a zombie left to a parent that does not reap
  grep -qE '^State:[[:space:]]+[^Z]' "/proc/$(sed -n 1p "$WORK/pids")/status" 2>/dev/null && fail "the shell is still running"
  [ "$(T display -p -t e2e '#{alternate_on},#{mouse_any_flag}')" = "0,0" ] || fail "the terminal is left on the alternate screen or with mouse reporting"
}

log() {
  CASE="Enter # in a pop-up"
  rm -rf "$WORK/data"
  mkdir -p "$WORK/data"
  "$TAVO_LOG" --dir "$WORK/data" create || fail "tavo-log create"
  start tmux-256color 80 25 "$TAVO" || return
  popup
  T send-keys -t e2e Enter # the bar is on " Enter # "
  expect_screen "Call:"
  T send-keys -t e2e -l "K1ABC"
  T send-keys -t e2e Escape
  expect_screen "<A>dd"
  T send-keys -t e2e a
  wait_gone "<A>dd" || fail "the question stayed"
  leave_popup
  "$TAVO_LOG" --dir "$WORK/data" list 2>&1 | grep -q K1ABC || fail "tavo-log list lacks the contact"

  CASE="memo in a pop-up (room for the editor)"
  popup
  T send-keys -t e2e Up Up Up Up Up Up Up Enter # from " Exit " to " Enter # "
  expect_screen "Call:"
  T send-keys -t e2e -l "K2MEMO"
  for i in $(seq 1 9); do T send-keys -t e2e Down; done
  T send-keys -t e2e C-Home
  # the memo editor's window, with the cursor in it, reads the keys
  expect_screen "Tavo Memo Editor"
  wait_until '[ "$(T display -p -t e2e "#{cursor_x},#{cursor_y}")" = 40,3 ]' ||
    fail "the cursor is not in the memo editor"
  T send-keys -t e2e -l "memo typed in a pop-up"
  T send-keys -t e2e C-k d
  settle
  capture | grep -q "Error # 217" && fail "error 217 in the pop-up's memo editor"
  T send-keys -t e2e Escape
  expect_screen "<A>dd"
  T send-keys -t e2e a
  wait_gone "<A>dd" || fail "the question stayed"
  leave_popup
  # The memo as an independent reader sees it.
  /usr/bin/python3 -c 'import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding="cp437"):
    print(r["CALL"], r["INFO"])' "$WORK/data/TAVO.DBF" 2>&1 | grep K2MEMO | grep -q "memo typed in a pop-up" ||
    fail "the record lacks the memo"

  CASE="tavo-log beside a pop-up"
  popup # the menu has the log open
  out=$("$TAVO_LOG" --dir "$WORK/data" list 2>&1)
  st=$?
  [ $st = 5 ] || fail "tavo-log list ended with $st beside the pop-up, want 5"
  echo "$out" | grep -q "in use by another Tavo" || fail "tavo-log said: $out"
  leave_popup

  CASE="giving up the wait for the log"
  python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "rb")
fcntl.flock(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").write("x")
time.sleep(60)' "$WORK/data/TAVO.DBF" "$WORK/locked" &
  holder=$!
  wait_file "$WORK/locked" || [ -e "$WORK/locked" ] || fail "the lock was not taken"
  T send-keys -t e2e M-Tab
  wait_for "Log in use by another Tavo" || fail "no wait for the log"
  T send-keys -t e2e Escape
  wait_gone "Log in use by another Tavo" || fail "Esc did not give up"
  capture | grep -q "Program halted" && fail "giving up is a fatal error"
  kill $holder
  wait $holder 2>/dev/null
  popup || fail "no pop-up after giving up"
  leave_popup

  CASE="missing TAVO.DBF in a pop-up"
  run "clear; echo before"
  rm -f "$WORK/data/TAVO.DBF"
  popup_fatal() {
    T send-keys -t e2e M-Tab
    wait_for "Program halted." || { fail "no report"; capture | sed 's/^/  | /'; }
  }
  popup_fatal
  T send-keys -t e2e x
  wait_gone "Program halted." || fail "the report stayed"
  expect_screen "before"
  run "echo still here"
  expect_screen "still here"
  # the hot key now says why nothing pops up, for 2 seconds
  T send-keys -t e2e M-Tab
  wait_for "Tavo's pop-up is off after error 2; restart tavo to use it" || fail "no notice after the fatal error"
  wait_gone "Tavo's pop-up is off" || fail "the notice stayed"
  expect_screen "still here"
  [ -z "$(ls "$RUNTIME")" ] || fail "swap files left after the fatal error: $(ls -R "$RUNTIME")"
  run "exit 3"
  wait_file "$STATUS" && [ "$(cat "$STATUS")" = 3 ] || fail "tavo did not end with the shell's status"
}

row() { capture | sed -n "$1p"; }
# How many rows show text right of column 80.
rows_right_of_80() {
  capture | /usr/bin/python3 -c 'import sys
print(sum(1 for l in sys.stdin if l.rstrip("\n")[80:].strip()))'
}
# Until the shell sees the size ROWS COLS (tmux passes a resize on in its
# own time).
shell_size_is() {
  local i
  for i in $(seq 1 20); do
    run "clear; stty size"
    for _ in $(seq 1 20); do capture | grep -qx "[0-9]* [0-9]*" && break; sleep 0.05; done
    capture | grep -qx "$1 $2" && return 0
  done
  fail "the shell's size is $(capture | grep -x '[0-9]* [0-9]*'), want $1 $2"
}

# Browse in a pop-up on a wide terminal that then shrinks: the columns
# beside the grid blank while it runs, the grid laid out again for the new
# size.
wide_browse() {
  CASE="Browse at 120 columns"
  rm -rf "$WORK/data"
  mkdir -p "$WORK/data"
  "$TAVO_LOG" --dir "$WORK/data" create >/dev/null || fail "tavo-log create"
  # 40 contacts, numbers rising with the record number
  /usr/bin/python3 - "$WORK/data/TAVO.DBF" <<'PYEOF' || fail "writing records"
import datetime, sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp437')
t.open(dbf.READ_WRITE)
for i in range(1, 41):
    t.append((datetime.date(2026, 12, 1), '1200', 'Q0A%02d' % i, '28.400', 'SSB',
              '%06d' % i, '', False, 'Op%d' % i, 'Town'))
t.close()
PYEOF
  "$TAVO_LOG" --dir "$WORK/data" reindex >/dev/null || fail "tavo-log reindex"
  start tmux-256color 120 40 "$TAVO" || return
  long=$(printf '%0110dEND' 0)
  run "clear; printf '%0110dEND\\n' 0"
  expect_screen "$long"
  popup || return
  [ "$(rows_right_of_80)" -ge 1 ] || fail "the shell's text beside the menu is gone"
  T send-keys -t e2e B
  expect_screen "F5=GoTo"
  wait_until '[ "$(rows_right_of_80)" = 0 ]' ||
    { fail "text right of column 80 beside Browse"; capture | sed 's/^/  | /'; }
  [ "$(row 39 | grep -c 'Rec:1/40')" = 1 ] || fail "row 39 is '$(row 39)'"

  CASE="Browse follows the terminal in a pop-up"
  for i in $(seq 1 29); do T send-keys -t e2e Down; done
  wait_until 'row 39 | grep -qF "30/40"' || fail "row 39 is '$(row 39)'"
  T resize-window -t e2e -x 120 -y 25
  # the current record stays on the screen, on the last data row
  wait_until 'row 24 | grep -qF "30/40"' || { fail "no status on row 24"; capture | sed 's/^/  | /'; }
  row 23 | grep -qF "Q0A30" || fail "row 23 is '$(row 23)'"
  [ -z "$(row 25 | tr -d ' ')" ] || fail "row 25 holds '$(row 25)'"
  T send-keys -t e2e Down
  wait_until 'row 24 | grep -qF "31/40"' || fail "Down: row 24 is '$(row 24)'"
  row 23 | grep -qF "Q0A31" || fail "Down: row 23 is '$(row 23)'"
  row 3 | grep -qF "Q0A11" || fail "Down: row 3 is '$(row 3)'"
  T send-keys -t e2e F5
  wait_until 'row 25 | grep -qF "Go to record"' || fail "no prompt on row 25"
  row 23 | grep -qF "Q0A31" || fail "the prompt overwrote row 23: '$(row 23)'"
  T send-keys -t e2e BSpace BSpace 5 Enter
  wait_until 'row 3 | grep -qF "Q0A05"' || fail "F5 5: row 3 is '$(row 3)'"
  [ "$(rows_right_of_80)" = 0 ] || fail "text right of column 80 after the resize"
  T send-keys -t e2e Escape
  wait_gone "F5=GoTo" || fail "Browse did not end"
  # back at the menu, the shell's text is beside it again
  wait_for "$long" || { fail "no shell text beside the menu after Browse"; capture | sed 's/^/  | /'; }
  # from " Browse " down to " Exit "
  wait_until '[ "$(bar_on_row 11)" -ge 1 ]' || fail "the bar is not on Browse"
  T send-keys -t e2e Down
  leave_popup
  # the shell's screen comes back whole, beyond column 80 too
  expect_screen "$long"
  capture | grep -qF "Q0A" && fail "Browse's rows stayed on the shell's screen"
  shell_size_is 25 120
}

journey() {
  CASE="a scroll region stays"
  start tmux-256color 80 25 "$TAVO" || return
  run "clear; printf 'row1\\nrow2\\nrow3\\nrow4\\n\\033[5;8r\\033[8;1H'; cat"
  settle
  popup_restores
  for i in 1 2 3 4 5 6; do T send-keys -t e2e -l "L$i"; T send-keys -t e2e Enter; done
  wait_for "L6" || fail "cat did not echo"
  settle
  for i in 1 2 3 4; do [ "$(row $i)" = "row$i" ] || fail "row $i is '$(row $i)': the whole screen scrolled"; done
  [ -z "$(row 9)" ] || fail "row 9 is '$(row 9)': lines left the region"
  T send-keys -t e2e C-c
  run "printf '\\033[r'; clear"

  CASE="the line-drawing set"
  # tmux shows line-drawing cells as their letters after SO (capture -e)
  run "clear; echo plain; printf '\\033(0'; cat"
  settle
  popup || return
  capture -e | grep -qF " Enter # " || fail "the menu's labels are line-drawing glyphs"
  leave_popup
  [ "$(capture -e | sed -n 1p)" = plain ] || fail "row 1 came back as '$(capture -e | sed -n 1p | cat -v)'"
  T send-keys -t e2e -l "lqk"
  for i in $(seq 1 100); do capture -e | grep -qF $'\016lqk' && break; sleep 0.05; done
  capture -e | grep -qF $'\016lqk' || fail "the shell's line-drawing set is lost"
  T send-keys -t e2e C-c
  run "printf '\\033(B'; clear"

  CASE="a pending wrap"
  run "clear; printf '%080d' 0; cat"
  settle
  popup_restores
  T send-keys -t e2e -l "XY"
  wait_for "XY"
  [ "$(row 1)" = "$(printf '%080d' 0)" ] || fail "row 1 is '$(row 1)'"
  case "$(row 2)" in XY*) ;; *) fail "row 2 is '$(row 2)', want XY first" ;; esac
  T send-keys -t e2e C-c
  run "clear"

  CASE="no history from a pop-up"
  settle
  h1=$(T display -p -t e2e '#{history_size}')
  popup
  leave_popup
  popup
  leave_popup
  settle
  h2=$(T display -p -t e2e '#{history_size}')
  [ "$h1" = "$h2" ] || fail "the terminal's history grew from $h1 to $h2 lines"

  CASE="bash in bash keeps its job"
  run "bash --norc --noprofile -i"
  wait_prompt
  run "clear; cat"
  settle
  popup_restores
  run "hello"
  for i in $(seq 1 100); do [ "$(capture | grep -c '^hello$')" -ge 2 ] && break; sleep 0.05; done
  [ "$(capture | grep -c '^hello$')" -ge 2 ] || fail "cat no longer reads the keys"
  capture | grep -q "Stopped" && fail "the inner shell reported its job stopped"
  T send-keys -t e2e C-d
  run "exit"
  if command -v vi >/dev/null; then
    CASE="vi in bash in bash"
    run "bash --norc --noprofile -i"
    wait_prompt
    run "vi $WORK/vi.txt"
    settle
    popup_restores
    T send-keys -t e2e -l "ihello"
    T send-keys -t e2e Escape
    T send-keys -t e2e -l ":wq"
    T send-keys -t e2e Enter
    wait_prompt || fail "vi did not end"
    [ "$(cat "$WORK/vi.txt" 2>/dev/null)" = hello ] || fail "vi did not get the keys"
    capture | grep -q "Stopped" && fail "the inner shell reported vi stopped"
    run "exit"
  fi
  CASE="sh -c chain"
  run "clear; sh -c 'sh -c \"cat\"'"
  settle
  popup_restores
  run "again"
  for i in $(seq 1 100); do [ "$(capture | grep -c '^again$')" -ge 2 ] && break; sleep 0.05; done
  [ "$(capture | grep -c '^again$')" -ge 2 ] || fail "cat no longer reads the keys"
  T send-keys -t e2e C-d
  wait_prompt

  CASE="shrunk below 80 x 24 during a pop-up, then grown"
  run "clear"
  popup
  T resize-window -t e2e -x 70 -y 20
  wait_for "Please enlarge the terminal to 80 x 24 (now 70 x 20)" || fail "no request to enlarge"
  T resize-window -t e2e -x 100 -y 30
  wait_for "Q0XY's Tavo" || fail "the menu did not come back"
  leave_popup
  shell_size_is 30 100
  capture | grep -q "Swapping" && fail "a swap message stayed"

  CASE="Esc at the request to enlarge"
  popup
  T resize-window -t e2e -x 70 -y 20
  wait_for "Please enlarge" || fail "no request to enlarge"
  T send-keys -t e2e Enter
  T send-keys -t e2e Escape
  wait_gone "Please enlarge" || fail "Esc did not end the pop-up"
  T resize-window -t e2e -x 80 -y 25
  shell_size_is 25 80
  capture | grep -qE "Swapping|Q0XY|Call:" && fail "a pop-up's text is on the screen"
  CASE="the hot key at the request to enlarge"
  popup
  T resize-window -t e2e -x 60 -y 25
  wait_for "Please enlarge" || fail "no request to enlarge"
  T send-keys -t e2e M-Tab
  wait_gone "Please enlarge" || fail "the hot key did not end the pop-up"
  T resize-window -t e2e -x 80 -y 25
  CASE="a pop-up after giving up"
  run "clear"
  popup_restores

  CASE="tavo inside tavo"
  run "clear; $TAVO; echo status=\$?"
  expect_screen "Tavo is already resident in this terminal (hot key Alt+Tab)."
  expect_screen "status=1"
  # The status is echoed by the same command line: keys typed while the
  # inner tavo ends would go to its shell's pseudo-terminal, gone with it.
  run "clear; TAVO_HOTKEY=Alt+T $TAVO; echo inner=\$?"
  expect_screen " press ALT-T to activate"
  wait_prompt
  popup M-t
  leave_popup
  popup
  leave_popup
  run "exit 4"
  expect_screen "inner=4"

  wide_browse

  for term in tmux-256color xterm-256color; do
    CASE="80 x 24 $term"
    start "$term" 80 24 "$TAVO" || continue
    run "clear; echo at 24"
    popup_restores
    capture | grep -q "Please enlarge" && fail "80 x 24 asks to enlarge"
  done
}

$PART
T kill-server >/dev/null 2>&1
if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "e2e resident ($PART): all checks passed"
