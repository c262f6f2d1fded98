#!/bin/sh
# End to end: tavo-edit in a real terminal (a detached tmux pane of 80 x 25):
# open a file, type, mark and copy a block with WordStar keys, save with a
# backup, leave. Usage: e2e_tmux.sh PATH-TO-tavo-edit
set -u
. "$(dirname "$0")/../support/e2e_env.sh"
bin=$1
command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is not installed (scripts/install-deps.sh installs it)"; exit 1; }
work=$(mktemp -d)
sock="$work/tmux.sock"
unset TMUX
t() { tmux -S "$sock" -f /dev/null "$@"; }
mnt=""
cleanup() {
  t kill-server >/dev/null 2>&1
  [ -n "$mnt" ] && umount "$mnt" 2>/dev/null
  rm -rf "$work"
}
e2e_end 55 cleanup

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

# waits (at most about 10 s) until the pane no longer shows the text
wait_gone() {
  i=0
  while [ $i -lt 100 ]; do
    t capture-pane -p -t e2e 2>/dev/null | grep -q -- "$1" || return 0
    sleep 0.1
    i=$((i + 1))
  done
  fail "the screen still showed: $1"
}

# waits for the program's exit status, which must be $1 (default 0)
wait_status() {
  want=${1:-0}
  i=0
  status=""
  while [ $i -lt 100 ]; do
    [ -s "$work/status" ] && status=$(cat "$work/status") && break
    sleep 0.1
    i=$((i + 1))
  done
  [ -n "$status" ] || fail "tavo-edit did not end"
  [ "$status" = "$want" ] || fail "exit status $status"
}

printf 'first line\r\nsecond line\r\n' >"$work/notes.txt"
t new-session -d -s e2e -x 80 -y 25 "sleep 60" || fail "tmux did not start"
t set-option -g status off
t set-option -g remain-on-exit on
# The exit status goes to a file: tmux does not always reap a pane's
# process in time to report it.
t respawn-pane -k -t e2e "cd '$work' && '$bin' notes.txt; echo \$? >'$work/status'" || fail "no pane"

wait_for "notes.txt "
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
wait_for "show me.sh "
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
# Another program appends to the file while it is open: the save asks,
# and N leaves the file as the other program made it.
printf 'one\n' >"$work/f.txt"
rm -f "$work/status"
t respawn-pane -k -t e2e "cd '$work' && '$bin' f.txt; echo \$? >'$work/status'" || fail "no pane"
wait_for "one"
echo added >>"$work/f.txt"
t send-keys -t e2e "typed "
wait_for "typed one"
t send-keys -t e2e C-k d
wait_for "was changed on disk since it was read. Overwrite? <y/N>"
t send-keys -t e2e n
wait_for "Line 1"
t send-keys -t e2e C-k q
wait_for "Abandon changes"
t send-keys -t e2e y
wait_status
[ "$(cat "$work/f.txt")" = "$(printf 'one\nadded')" ] || fail "the other program's line was lost"

# A hang-up with unsaved changes leaves them in f.txt.save (0600), says so,
# and ends with the signal's status; the next run tells of the file.
rm -f "$work/status"
t respawn-pane -k -t e2e "cd '$work' && '$bin' f.txt; echo \$? >'$work/status'" || fail "no pane"
wait_for "added"
t send-keys -t e2e "unsaved "
wait_for "unsaved one"
shell=$(t display-message -p -t e2e '#{pane_pid}')
edit=$(pgrep -P "$shell" -x tavo-edit | head -n 1)
[ -n "$edit" ] || fail "no tavo-edit process under the pane"
kill -HUP "$edit"
wait_status 129
[ "$(cat "$work/f.txt.save")" = "$(printf 'unsaved one\nadded')" ] || fail "recovery file differs"
[ "$(stat -c %a "$work/f.txt.save")" = 600 ] || fail "recovery mode $(stat -c %a "$work/f.txt.save")"
[ "$(cat "$work/f.txt")" = "$(printf 'one\nadded')" ] || fail "the file changed"
t capture-pane -p -J -S - -t e2e | grep -qF "unsaved changes to $work/f.txt are in $work/f.txt.save" ||
  fail "the terminal was not told where the work is"
rm -f "$work/status"
t respawn-pane -k -t e2e "cd '$work' && '$bin' f.txt; echo \$? >'$work/status'" || fail "no pane"
wait_for "Unsaved work of an earlier run of this file is in:"
wait_for "f.txt.save"
t send-keys -t e2e " "
wait_for "added"
# closing the pane hangs up the terminal: the work is kept all the same
t send-keys -t e2e "closed "
wait_for "closed one"
t kill-pane -t e2e
i=0
while [ ! -s "$work/f.txt.save.1" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ "$(cat "$work/f.txt.save.1" 2>/dev/null)" = "$(printf 'closed one\nadded')" ] || fail "no recovery after the pane closed"
t new-session -d -s e2e -x 80 -y 25 "sleep 60" || fail "tmux did not start again"
t set-option -g status off
t set-option -g remain-on-exit on

# A Makefile: its tab shows as blanks to column 9, and Tab types a tab.
printf 'all:\n\tcc -o x x.c\n' >"$work/Makefile"
rm -f "$work/status"
t respawn-pane -k -t e2e "cd '$work' && '$bin' Makefile; echo \$? >'$work/status'" || fail "no pane"
wait_for "│        cc -o x x.c"
t send-keys -t e2e Down Tab x
wait_for "│        x       cc -o x x.c"
t send-keys -t e2e C-k d
wait_status
printf 'all:\n\tx\tcc -o x x.c\n' >"$work/expected"
cmp -s "$work/Makefile" "$work/expected" || {
  od -c "$work/Makefile"
  fail "Makefile bytes differ"
}

# The whole width: at 120 x 40 a line's text past column 80 shows and the
# status line has room for a long name; shrunk to 80 x 25 the window, the
# text and the name are laid out for 80 columns; grown again, for 120.
# width N: the characters of screen row N (the frame's corners end it)
width() { t capture-pane -p -t e2e | sed -n "${1}p" | tr -d '\n' | wc -m; }
# until_row N PATTERN WHAT: waits (about 10 s) until row N matches PATTERN
until_row() {
  i=0
  until t capture-pane -p -t e2e | sed -n "${1}p" | grep -q -- "$2"; do
    i=$((i + 1))
    [ $i -lt 100 ] || fail "$3"
    sleep 0.1
  done
}
long=a-file-name-longer-than-the-status-line-has-room-for.txt
{ echo short; printf '%0100d|past column 100\n' 0; } >"$work/$long"
t resize-window -t e2e -x 120 -y 40
rm -f "$work/status"
t respawn-pane -k -t e2e "cd '$work' && '$bin' $long; echo \$? >'$work/status'" || fail "no pane"
wait_for "|past column 100"
until_row 40 "^└─*┘$" "the frame does not end on row 40"
[ "$(width 1)" = 120 ] || fail "the frame is $(width 1) columns wide at 120 x 40"
t capture-pane -p -t e2e | sed -n 2p | grep -q "^│$long  *Line 1 .*│$" || fail "the status line does not show the whole name at 120 columns"
t resize-window -t e2e -x 80 -y 25
wait_gone "|past column 100"
until_row 25 "^└─*┘$" "the frame does not end on row 25"
[ "$(width 1)" = 80 ] || fail "the frame is $(width 1) columns wide at 80 x 25"
t capture-pane -p -t e2e | sed -n 2p | grep -q "^│\.\.\..*room-for.txt  *Line 1 .*│$" || fail "the name is not shortened at 80 columns"
t capture-pane -p -t e2e | sed -n 4p | grep -q "^│0000*│$" || fail "the long line is not cut at the window's edge"
t resize-window -t e2e -x 120 -y 40
wait_for "|past column 100"
until_row 40 "^└─*┘$" "the frame does not end on row 40 after growing"
[ "$(width 1)" = 120 ] || fail "the frame is $(width 1) columns wide after growing"
t capture-pane -p -t e2e | sed -n 2p | grep -q "^│$long  *Line 1 .*│$" || fail "the status line is not laid out for 120 columns again"
# at the end of the long line the text scrolls by the window's real width
t send-keys -t e2e Down End "#"
wait_for "Col 118"
t capture-pane -p -t e2e | sed -n 4p | grep -q "^│0000*|past column 100#  *│$" || fail "the long line does not show whole at 120 columns"
# a question open across a shrink and a grow keeps what was typed into it
t send-keys -t e2e C-q f "past"
wait_for "Find: past"
t resize-window -t e2e -x 80 -y 25
until_row 25 "^└─*┘$" "the frame does not end on row 25 under the question"
wait_for "Find: past"
t send-keys -t e2e " column"
wait_for "Find: past column"
t resize-window -t e2e -x 120 -y 40
until_row 40 "^└─*┘$" "the frame does not end on row 40 under the question"
wait_for "Find: past column"
t send-keys -t e2e Enter g Enter
wait_for "Line 2     Col 113"
t send-keys -t e2e C-k q
wait_for "Abandon changes"
t send-keys -t e2e y
wait_status
t resize-window -t e2e -x 80 -y 25

# The window follows the terminal: laid out for 40 rows, then for 25 with
# the current line still in view, without a key pressed.
i=1
while [ $i -le 100 ]; do echo "row $i |"; i=$((i + 1)); done >"$work/rows.txt"
t resize-window -t e2e -x 120 -y 40
rm -f "$work/status"
t respawn-pane -k -t e2e "cd '$work' && '$bin' rows.txt; echo \$? >'$work/status'" || fail "no pane"
wait_for "│row 37 |"
t capture-pane -p -t e2e | sed -n 39p | grep -q "^│row 37 | " || fail "37 text rows at 40 rows"
t send-keys -t e2e C-q c C-q r
i=1
while [ $i -lt 36 ]; do t send-keys -t e2e Down; i=$((i + 1)); done
wait_for "Line 36 "
t resize-window -t e2e -x 80 -y 25
wait_gone "│row 1 |"
wait_for "│row 36 |"
i=0
until t capture-pane -p -t e2e | sed -n 25p | grep -q "└"; do
  i=$((i + 1))
  [ $i -lt 100 ] || fail "the frame does not end on row 25"
  sleep 0.1
done
wait_for "│row 36 |"
# Too small: the request to enlarge; a key typed meanwhile was typed blind
# and is not inserted. Back at 80 x 25 typing goes on.
t resize-window -t e2e -x 60 -y 20
wait_for "Please enlarge the terminal"
t send-keys -t e2e Z
t resize-window -t e2e -x 80 -y 25
wait_for "│row 36 |"
t send-keys -t e2e Q
wait_for "│Qrow 36 |"
t capture-pane -p -t e2e | grep -q "Z" && fail "a key typed while the terminal was too small was inserted"
# grown, the window reaches the new bottom row
t resize-window -t e2e -x 80 -y 45
i=0
until t capture-pane -p -t e2e | sed -n 45p | grep -q "└"; do
  i=$((i + 1))
  [ $i -lt 100 ] || fail "the frame does not end on row 45"
  sleep 0.1
done
wait_for "│Qrow 36 |"
# a character the editor cannot hold is refused with a word, not dropped
t send-keys -t e2e "€"
wait_for "U+20AC cannot be typed"
t send-keys -t e2e " "
wait_gone "U+20AC cannot be typed"
# a question asked at 45 rows is still in view after a shrink to 25
t send-keys -t e2e C-k q
wait_for "Abandon changes"
t resize-window -t e2e -x 80 -y 25
i=0
until t capture-pane -p -t e2e | sed -n 25p | grep -q "└"; do
  i=$((i + 1))
  [ $i -lt 100 ] || fail "the frame does not end on row 25 under the question"
  sleep 0.1
done
wait_for "Abandon changes"
t send-keys -t e2e y
wait_status

# A disk too full for the new backup: the old one stays, and the save asks
# whether to go on without one (a small tmpfs needs root; skipped otherwise).
mkdir "$work/small"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=128k tmpfs "$work/small" 2>/dev/null; then
  mnt="$work/small"
  i=0
  while [ $i -lt 700 ]; do echo "line $i of the notes"; i=$((i + 1)); done >"$mnt/notes.txt"
  cp "$mnt/notes.txt" "$mnt/notes.txt.BAK"
  head -c 12000 /dev/zero >"$mnt/ballast"
  free=$(df -k --output=avail "$mnt" | tail -n 1)
  # leave about 12 KB: too little for the 15 KB backup
  head -c $(((free - 12) * 1024)) /dev/zero >>"$mnt/ballast" 2>/dev/null
  rm -f "$work/status"
  t respawn-pane -k -t e2e "cd '$mnt' && '$bin' notes.txt; echo \$? >'$work/status'" || fail "no pane"
  wait_for "line 0 of the notes"
  # 690 lines deleted: the new text fits, the backup of the old one does not
  t send-keys -t e2e $(i=0; while [ $i -lt 690 ]; do printf 'C-y '; i=$((i + 1)); done)
  wait_for "line 690 of the notes"
  wait_gone "line 689 of the notes"
  t send-keys -t e2e C-k d
  wait_for "No backup can be made (notes.txt.BAK: Disk write error)."
  wait_for "Save without one? <y/N>"
  t send-keys -t e2e n
  wait_for "Line 1"
  t send-keys -t e2e C-k q
  wait_for "Abandon changes"
  t send-keys -t e2e y
  wait_status
  cmp -s "$mnt/notes.txt" "$mnt/notes.txt.BAK" || fail "the file or its old backup changed"
  [ "$(ls -A "$mnt" | wc -l)" = 3 ] || fail "work files left: $(ls -A "$mnt")"
else
  echo "SKIP full-disk part: needs root to mount a small tmpfs"
fi
echo "PASS"
