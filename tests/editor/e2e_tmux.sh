#!/bin/sh
# End to end: tavo-edit in a real terminal (a detached tmux pane of 80 x 25):
# open a file, type, mark and copy a block with WordStar keys, save with a
# backup, leave. Usage: e2e_tmux.sh PATH-TO-tavo-edit
set -u
bin=$1
command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is not installed (scripts/install-deps.sh installs it)"; exit 1; }
work=$(mktemp -d)
sock="$work/tmux.sock"
unset TMUX
t() { tmux -S "$sock" -f /dev/null "$@"; }
cleanup() { t kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $1"
  echo "--- screen ---"
  t capture-pane -p -t e2e 2>/dev/null
  exit 1
}

# waits (at most about 10 s) until the pane shows the text
wait_for() {
  i=0
  while [ $i -lt 100 ]; do
    if t capture-pane -p -t e2e 2>/dev/null | grep -q -- "$1"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  fail "the screen never showed: $1"
}

printf 'first line\r\nsecond line\r\n' >"$work/notes.txt"
t new-session -d -s e2e -x 80 -y 25 "sleep 60" || fail "tmux did not start"
t set-option -g status off
t set-option -g remain-on-exit on
# The exit status goes to a file: tmux does not always reap a pane's
# process in time to report it.
t respawn-pane -k -t e2e "cd '$work' && '$bin' notes.txt; echo \$? >'$work/status'" || fail "no pane"

wait_for "NOTES.TXT"
wait_for "first line"
t send-keys -t e2e "Hello "
wait_for "Hello first line"
wait_for "Col 7"
# Ctrl-K B at the start of line 1, Ctrl-K K at the start of line 2: the
# whole first line; then Ctrl-K C copies it above the second line
t send-keys -t e2e Home C-k b Down C-k k
wait_for "Block"
t send-keys -t e2e C-k c
wait_for "Line 2"
# Ctrl-K D saves (keeping a .BAK) and leaves
t send-keys -t e2e C-k d

i=0
status=""
while [ $i -lt 100 ]; do
  [ -s "$work/status" ] && status=$(cat "$work/status") && break
  sleep 0.1
  i=$((i + 1))
done
[ -n "$status" ] || fail "tavo-edit did not end"
[ "$status" = 0 ] || fail "exit status $status"

expected=$(printf 'Hello first line\r\nHello first line\r\nsecond line\r\n')
[ "$(cat "$work/notes.txt")" = "$expected" ] || {
  od -c "$work/notes.txt"
  fail "saved text differs"
}
[ "$(cat "$work/notes.BAK")" = "$(printf 'first line\r\nsecond line\r\n')" ] || fail "backup differs"
echo "PASS"
