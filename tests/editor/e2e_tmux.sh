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

# waits for the program's exit status, which must be 0
wait_status() {
  i=0
  status=""
  while [ $i -lt 100 ]; do
    [ -s "$work/status" ] && status=$(cat "$work/status") && break
    sleep 0.1
    i=$((i + 1))
  done
  [ -n "$status" ] || fail "tavo-edit did not end"
  [ "$status" = 0 ] || fail "exit status $status"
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

wait_status

expected=$(printf 'Hello first line\r\nHello first line\r\nsecond line\r\n')
[ "$(cat "$work/notes.txt")" = "$expected" ] || {
  od -c "$work/notes.txt"
  fail "saved text differs"
}
[ "$(cat "$work/notes.txt.BAK")" = "$(printf 'first line\r\nsecond line\r\n')" ] || fail "backup differs"

# A Linux script through a link whose name has a blank: the name is a name
# (not the SHOW option), the target gets the text, and the script keeps its
# LF line ends and its mode; the backup is a copy beside the link.
mkdir "$work/bin"
printf '#!/bin/sh\necho hi\n' >"$work/bin/hello.sh"
chmod 755 "$work/bin/hello.sh"
ln -s bin/hello.sh "$work/show me.sh"
rm -f "$work/status"
t respawn-pane -k -t e2e "cd '$work' && '$bin' 'show me.sh'; echo \$? >'$work/status'" || fail "no pane"
wait_for "SHOW ME.SH"
wait_for "echo hi"
t send-keys -t e2e C-q c End " there"
wait_for "echo hi there"
t send-keys -t e2e C-k d
wait_status
[ "$(readlink "$work/show me.sh")" = "bin/hello.sh" ] || fail "the link was replaced"
[ "$(stat -c %a "$work/bin/hello.sh")" = 755 ] || fail "mode $(stat -c %a "$work/bin/hello.sh")"
printf '#!/bin/sh\necho hi there\n' >"$work/expected"
cmp -s "$work/bin/hello.sh" "$work/expected" || {
  od -c "$work/bin/hello.sh"
  fail "script bytes differ"
}
[ -L "$work/show me.sh.BAK" ] && fail "the backup is a link"
printf '#!/bin/sh\necho hi\n' >"$work/expected"
cmp -s "$work/show me.sh.BAK" "$work/expected" || fail "script backup differs"
echo "PASS"
