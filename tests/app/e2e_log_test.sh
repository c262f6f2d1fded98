#!/usr/bin/env bash
# End-to-end runs of the log in a real terminal: tavo NOTSR in a detached
# tmux pane of 80x25 (TERM=tmux-256color) over a log made by tavo-log create
# and python3-dbf, checked afterwards with dbfread and tavo-log check.
# Usage: e2e_log_test.sh TAVO TAVO_LOG
set -u
. "$(dirname "$0")/../support/e2e_env.sh"

TAVO=$1
TAVO_LOG=$2
HERE=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
FILES="$PY $HERE/log_files.py"
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
$PY -c 'import dbf, dbfread' || { echo "FAIL: python3-dbf and dbfread are needed"; exit 1; }

export LC_ALL=C.UTF-8
unset TMUX COUNTRY NO_COLOR
WORK=$(mktemp -d)
export TMUX_TMPDIR=$WORK
RUNS=0
SOCK=none
T() { tmux -u -L "$SOCK" -f /dev/null "$@"; }
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
e2e_end 285 cleanup

failures=0
fail() { echo "FAIL [$CASE]: $*"; failures=$((failures + 1)); }

capture() { T capture-pane -p -t e2e 2>/dev/null; }
. "$HERE/../support/tmux_wait.sh"
row_text() { capture | sed -n "$1p"; }
# Waits until row $1 holds $3 at column $2 (1-based).
wait_at() {
  local row=$1 col=$2 text=$3 i line
  for i in $(seq 1 200); do
    line=$(row_text "$row")
    [ "${line:$((col - 1)):${#text}}" = "$text" ] && return 0
    sleep 0.05
  done
  return 1
}
expect_screen() { wait_for "$1" || { fail "screen lacks: $1"; capture | sed 's/^/  | /'; }; }
expect_at() {
  wait_at "$1" "$2" "$3" || { fail "row $1 col $2: want '$3', got '$(row_text "$1")'"; }
}
keys() { T send-keys -t e2e "$@"; }
type_text() { T send-keys -t e2e -l "$1"; }

# A fresh log directory for the case.
new_log() {
  LOG=$WORK/log.$RUNS.$RANDOM
  mkdir -p "$LOG"
  "$TAVO_LOG" --dir "$LOG" create || fail "tavo-log create"
}

# Starts tavo NOTSR over $LOG in a fresh tmux server; the printer is the
# file $PRINTER ($LOG/printer.out unless set); the exit status goes to $STATUS.
start() {
  STATUS=$WORK/status.$RUNS.$RANDOM
  printf '#!/bin/sh\nTERM=tmux-256color TAVO_DIR="%s" TAVO_PRINTER="%s" "%s" NOTSR\necho $? > %s\nexec sleep 600\n' \
    "$LOG" "${PRINTER:-$LOG/printer.out}" "$TAVO" "$STATUS" > "$WORK/run.sh"
  chmod +x "$WORK/run.sh"
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK=tavo-log-e2e-$$-$RUNS
  T new-session -d -s e2e -x 80 -y 25 "$WORK/run.sh" || { fail "tmux new-session"; return 1; }
  BAR=1
  wait_at 13 49 "╙" || fail "the main menu did not show"
}
# Chooses menu item $1 (1..8) with the arrows; the bar starts on the item
# chosen last ($BAR), on the first one after start.
choose() {
  local i
  wait_at 13 49 "╙" || fail "no main menu before choice $1"
  if [ "$1" -ge "$BAR" ]; then
    for i in $(seq $((BAR + 1)) "$1"); do keys Down; done
  else
    for i in $(seq $(($1 + 1)) "$BAR"); do keys Up; done
  fi
  keys Enter
  BAR=$1
}
# Leaves the menu through Exit.
quit() {
  local i
  choose 8
  for i in $(seq 1 200); do
    [ -s "$STATUS" ] && break
    sleep 0.05
  done
  [ -s "$STATUS" ] || { fail "tavo did not end"; return 1; }
  [ "$(cat "$STATUS")" = 1 ] || fail "exit status $(cat "$STATUS"), want 1"
}
check_log() {
  local out
  out=$("$TAVO_LOG" --dir "$LOG" check 2>&1) || fail "tavo-log check: $out"
}
dump() { $FILES dump "$LOG"; }
expect_dump() {
  local got
  got=$(dump)
  [ "$got" = "$1" ] || { fail "records differ"; diff <(echo "$1") <(echo "$got") | sed 's/^/  | /'; }
}

TODAY=$(date +%m/%d/%y)

# --------------------------------------------------------------------------
CASE="enter"
new_log
start
keys E
BAR=1
expect_at 3 49 "╓───── Tavo Info ─────╖"
row=4
for label in "Call: " "Date: " "Time: " "Freq: " "Mode: " "Tavo: " "Name: " " QTH: " "Subd: " "Info: "; do
  expect_at $row 49 "║$label"
  expect_at $row 71 "║"
  row=$((row + 1))
done
expect_at 14 49 "╙"
expect_at 5 56 "$TODAY"
expect_at 12 56 "N"
# The Call field upper-cases as typed.
type_text "q9zz"
expect_at 4 56 "Q9ZZ"
keys Enter
# A date typed over today's comes back as today after M.
type_text "01/01/20"
keys Enter
type_text "1234"
keys Enter
type_text "28.4"
keys Enter
type_text "CW"
keys Enter
type_text "5678"
keys Enter
type_text "Bob"
keys Enter
type_text "Dallas"
expect_at 11 56 "Dallas"
keys C-w
expect_screen "<A>dd, <M>odify, <D>on't Add"
keys m
wait_gone "<A>dd, <M>odify" || fail "the question stayed after M"
expect_at 4 56 "Q9ZZ"
expect_at 5 56 "$TODAY"
expect_at 6 56 "1234"
expect_at 9 56 "5678"
expect_at 11 56 "Dallas"
keys C-w
expect_screen "<A>dd, <M>odify, <D>on't Add"
keys a
# Back in the menu; Enter # again, answered D, adds nothing.
wait_gone "Tavo Info" || fail "the form stayed after Add"
expect_at 4 49 "╓ Q0XY's Tavo ╖"
keys E
BAR=1
expect_at 3 49 "╓───── Tavo Info ─────╖"
expect_at 4 56 "           " # the form starts empty
type_text "k1abc"
keys C-w
expect_screen "<A>dd, <M>odify, <D>on't Add"
keys d
wait_gone "Tavo Info" || fail "the form stayed after D"
expect_at 4 49 "╓ Q0XY's Tavo ╖"
# Esc in the form still leads to the question, and A adds what it held.
keys E
expect_at 3 49 "╓───── Tavo Info ─────╖"
type_text "w1aw"
keys Enter
wait_at 5 56 "$TODAY" || fail "no date"
keys Escape
expect_screen "<A>dd, <M>odify, <D>on't Add"
keys a
wait_gone "Tavo Info" || fail "the form stayed after Add"
quit
expect_dump " |$TODAY|1234|Q9ZZ|28.4|CW|5678||F|Bob|Dallas
 |$TODAY||W1AW|||||F||"
check_log

# --------------------------------------------------------------------------
CASE="find"
new_log
$FILES add "$LOG" "1234,Q9ZZ,F,old memo" "77,K1ABC,F," "500,A1B,F,"
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex" # the writer above keeps no index
before=$(dump)
start
# Find-number: found, Name changed, Ctrl-W stores it.
choose 2
expect_screen "Number to look up"
type_text "1234"
keys Enter
expect_at 9 56 "1234"
expect_at 4 56 "Q9ZZ"
for i in 1 2 3 4 5 6; do keys Down; done
keys C-y # clears the Name field
type_text "Newname"
expect_at 10 56 "Newname"
keys C-w
wait_gone "Tavo Info" || fail "the form stayed after Ctrl-W"
# Find-number: changed, then Esc: nothing stored.
choose 2
expect_screen "Number to look up"
type_text "77"
keys Enter
expect_at 4 56 "K1ABC"
for i in 1 2 3 4 5 6; do keys Down; done
type_text "Lost"
keys Escape
wait_gone "Tavo Info" || fail "the form stayed after Esc"
# A number that is not there.
choose 2
expect_screen "Number to look up"
type_text "999"
keys Enter
expect_screen " Number not found "
keys x
wait_gone "Number not found" || fail "the not-found box stayed"
# Blanks, and Esc, return at once without a box.
choose 2
expect_screen "Number to look up"
keys Enter
wait_gone "Number to look up" || fail "blanks did not return"
expect_at 4 49 "╓ Q0XY's Tavo ╖"
capture | grep -qF "not found" && fail "a box after blanks"
choose 2
expect_screen "Number to look up"
keys Escape
wait_gone "Number to look up" || fail "Esc did not return"
# Find-call: q9zz finds Q9ZZ; the QTH is changed and the form is left
# forward from its last field.
choose 3
expect_screen "Callsign to look up"
type_text "q9zz"
expect_screen "Q9ZZ"
keys Enter
expect_at 4 56 "Q9ZZ"
expect_at 10 56 "Newname"
for i in 1 2 3 4 5 6 7; do keys Down; done
keys C-y
type_text "Austin"
keys Enter Enter Enter # QTH, Subd, and forward out of Info
wait_gone "Tavo Info" || fail "the form stayed after its last field"
# After Find-call the number order controls: the Print listing shows it.
choose 6
expect_screen "Your callsign?"
keys Enter
quit
want=$(echo "$before" | sed -e 's/^\( |[^|]*|[^|]*|Q9ZZ|.*|\)Op202|City 202$/\1Newname|Austin/')
expect_dump "$want"
check_log
numbers=$(tr -d '\r' < "$LOG/printer.out" | sed -n '8,10p' | awk '{printf "%s ", $1}')
# (callsign order would be 500 77 1234)
[ "$numbers" = "1234 500 77 " ] || fail "Print after Find-call is not in number order: $numbers"

# --------------------------------------------------------------------------
CASE="memo"
new_log
$FILES add "$LOG" "42,Q1M,F,"
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex" # the writer above keeps no index
start
choose 2
expect_screen "Number to look up"
type_text "42"
keys Enter
expect_at 4 56 "Q1M"
for i in 1 2 3 4 5 6 7 8 9; do keys Down; done
keys C-Home
expect_screen " Tavo Memo Editor "
expect_at 3 40 "╓"
expect_at 3 78 "╖"
type_text "Worked on ten metres"
keys Enter
type_text "second line"
expect_screen "second line"
keys C-k d
wait_gone " Tavo Memo Editor " || fail "the editor stayed after Ctrl-K D"
expect_at 13 56 "MEMO"
keys C-w
wait_gone "Tavo Info" || fail "the form stayed"
quit
memo=$($PY -c "
import dbfread, sys
r = list(dbfread.DBF(sys.argv[1], encoding='cp437'))[0]
print(repr(r['INFO']))" "$LOG/TAVO.DBF")
[ "$memo" = "'Worked on ten metres\\r\\nsecond line\\r\\n'" ] || fail "memo read back as $memo"
check_log

# --------------------------------------------------------------------------
CASE="submit and print"
new_log
$FILES gen "$LOG" 53 2 # 51 new numbers, 2 submitted already
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex" # the writer above keeps no index
$FILES listing "$LOG" submit "Q0XY       " "$TODAY" "$WORK/expected"
start
# Esc at the callsign cancels the listing before anything is printed.
choose 5
expect_screen "Your callsign?"
keys Escape
wait_gone "Your callsign?" || fail "the callsign box stayed after Esc"
capture | grep -qF "Mark each new entry" && fail "the marking question after Esc"
choose 5
expect_screen "Your callsign?"
type_text "q0xy"
keys Enter
expect_screen "Mark each new entry as SUBMITTED <Y/n>"
keys y
wait_gone "Mark each new entry" || fail "the marking question stayed"
quit
# (the bytes below also show that the cancelled listing printed nothing)
cmp -s "$WORK/expected" "$LOG/printer.out" || fail "Submit bytes differ: $(cmp "$WORK/expected" "$LOG/printer.out" 2>&1)"
grep -c '|F|' <(dump) | grep -qx 0 || fail "contacts left unmarked"
check_log
# Print shows Y for every contact now.
rm -f "$LOG/printer.out"
start
choose 6
expect_screen "Your callsign?"
type_text "q0xy"
keys Enter
quit
$FILES listing "$LOG" print "Q0XY       " "$TODAY" "$WORK/expected"
cmp -s "$WORK/expected" "$LOG/printer.out" || fail "Print bytes differ: $(cmp "$WORK/expected" "$LOG/printer.out" 2>&1)"
[ "$(tr -d '\r' < "$LOG/printer.out" | grep -c 'Y$')" = 53 ] || fail "Print does not show Y 53 times"
# Every contact submitted: the form feed and the summary page with 0.
rm -f "$LOG/printer.out"
start
choose 5
expect_screen "Your callsign?"
keys Enter
expect_screen "Mark each new entry as SUBMITTED <Y/n>"
keys Enter
quit
$FILES listing "$LOG" submit "           " "$TODAY" "$WORK/expected"
cmp -s "$WORK/expected" "$LOG/printer.out" || fail "empty Submit bytes differ"
head -c 1 "$LOG/printer.out" | grep -q $'\f' || fail "the empty listing does not start with a form feed"
tr -d '\r' < "$LOG/printer.out" | grep -qx "          Number of new numbers submitted:      0" ||
  fail "the summary lacks the count 0"

# --------------------------------------------------------------------------
CASE="printer off line"
# The port's directory does not exist yet: the printer is not selected, and
# the listing waits on the top row until it comes on line.
new_log
$FILES gen "$LOG" 3 0
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex" # the writer above keeps no index
$FILES listing "$LOG" print "           " "$TODAY" "$WORK/expected"
PRINTER=$LOG/later/printer.out
start
choose 6
expect_screen "Your callsign?"
keys Enter
expect_at 1 1 "Not Selected or Paper Out. Waiting for printer.  Press <Esc> to abort."
mkdir "$LOG/later"
expect_at 1 1 " Tavo"
quit
cmp -s "$WORK/expected" "$PRINTER" || fail "the listing after the wait differs"
# A command that has ended: Esc at the waiting message ends the program
# with error 160, not by a broken pipe's signal. Each listing starts the
# command afresh, so the listing is made longer than a pipe holds (about
# 90 KB): its writes meet the closed pipe whatever the timing.
new_log
$FILES gen "$LOG" 1000 0
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex"
PRINTER="|exit 0"
start
choose 6
expect_screen "Your callsign?"
keys Enter
wait_for "Printer: Broken pipe." >/dev/null
expect_at 1 1 "Printer: Broken pipe. Waiting for printer.  Press <Esc> to abort."
keys Escape
for i in $(seq 1 200); do
  [ -s "$STATUS" ] && break
  sleep 0.05
done
[ "$(cat "$STATUS" 2>/dev/null)" = 160 ] || fail "exit status $(cat "$STATUS" 2>/dev/null), want 160"
expect_screen "Program Aborted by User due to Printer Error."
unset PRINTER
check_log

# --------------------------------------------------------------------------
CASE="pack"
new_log
$FILES add "$LOG" "1,A1A,F,first memo" "2,B2B,F,gone memo,deleted" "3,C3C,F,third memo" \
  "4,D4D,F,,deleted" "5,E5E,T,fifth memo"
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex"
cp "$LOG/TAVO.DBF" "$WORK/table.before"
cp "$LOG/TAVO.DBT" "$WORK/memo.before"
start
choose 4
expect_screen "Pack database - are you sure <y/N>"
keys n
wait_gone "Pack database" || fail "the question stayed after N"
quit
cmp -s "$LOG/TAVO.DBF" "$WORK/table.before" || fail "N changed the table"
cmp -s "$LOG/TAVO.DBT" "$WORK/memo.before" || fail "N changed the memo file"
start
choose 4
expect_screen "Pack database - are you sure <y/N>"
keys y
wait_gone "Pack database" || fail "the question stayed after Y"
quit
expect_dump " |01/02/25|0049|A1A|28.9|SSB|1|first memo|F|Op49|City 49
 |01/02/25|0051|C3C|28.1|SSB|3|third memo|F|Op51|City 51
 |01/02/25|0053|E5E|28.3|SSB|5|fifth memo|T|Op53|City 53"
check_log

# --------------------------------------------------------------------------
CASE="a second Tavo waits while the first packs"
# The second one waits for the log at its start; the first packs from Browse
# and its terminal is closed there (back at the menu it would open the log
# again, and which of the two gets it then is a race); the second then works
# on the packed log, and what it adds is in the log (not in the file the
# pack replaced).
new_log
$FILES add "$LOG" "1,A1A,F," "2,B2B,F,,deleted" "3,C3C,F,"
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex"
start
STATUS2=$WORK/status2.$RUNS
printf '#!/bin/sh\nTERM=tmux-256color TAVO_DIR="%s" TAVO_PRINTER="%s" "%s" NOTSR\necho $? > %s\nexec sleep 600\n' \
  "$LOG" "$LOG/printer.out" "$TAVO" "$STATUS2" > "$WORK/run2.sh"
chmod +x "$WORK/run2.sh"
T new-session -d -s e2e2 -x 80 -y 25 "$WORK/run2.sh" || fail "tmux new-session"
second() { T capture-pane -p -t e2e2 2>/dev/null; }
for i in $(seq 1 200); do second | grep -q "Log in use by another Tavo" && break; sleep 0.05; done
second | grep -q "Log in use by another Tavo. Waiting" || fail "the second Tavo does not wait"
choose 7
expect_screen "F4=Pack"
keys F4
expect_screen "Confirm remove all records marked for deletion? (Pack)"
keys y
wait_gone "B2B" || fail "Browse still shows the deleted contact"
T kill-session -t e2e
for i in $(seq 1 200); do second | grep -q "Q0XY's Tavo" && break; sleep 0.05; done
second | grep -q "Q0XY's Tavo" || fail "the second Tavo shows no menu after the first ended"
T send-keys -t e2e2 Enter
for i in $(seq 1 200); do second | grep -q "Tavo Info" && break; sleep 0.05; done
T send-keys -t e2e2 -l "K9NEW"
T send-keys -t e2e2 Enter Enter
T send-keys -t e2e2 -l "12:0028.400SSB777"
T send-keys -t e2e2 Enter PageDown
for i in $(seq 1 200); do second | grep -q "<A>dd, <M>odify" && break; sleep 0.05; done
T send-keys -t e2e2 a
for i in $(seq 1 200); do second | grep -q "<A>dd, <M>odify" || break; sleep 0.05; done
T send-keys -t e2e2 Up Enter
for i in $(seq 1 200); do [ -s "$STATUS2" ] && break; sleep 0.05; done
[ "$(cat "$STATUS2" 2>/dev/null)" = 1 ] || fail "the second Tavo's status $(cat "$STATUS2" 2>/dev/null), want 1"
calls=$($PY -c 'import dbfread,sys; print(" ".join(r["CALL"] for r in dbfread.DBF(sys.argv[1])))' "$LOG/TAVO.DBF")
[ "$calls" = "A1A C3C K9NEW" ] || fail "the log holds: $calls"
check_log

# --------------------------------------------------------------------------
CASE="missing index"
new_log
$FILES add "$LOG" "10,Q1A,F," "20,Q2B,F,"
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex"
cp "$LOG/tavo.ind" "$WORK/tavo.ind.before"
rm "$LOG/tavc.ind"
start
quit
[ -f "$LOG/tavc.ind" ] || fail "tavc.ind was not rebuilt"
cmp -s "$LOG/tavo.ind" "$WORK/tavo.ind.before" || fail "tavo.ind was touched"
check_log

# --------------------------------------------------------------------------
CASE="missing table"
LOG=$WORK/empty.$RANDOM
mkdir -p "$LOG"
STATUS=$WORK/status.missing
printf '#!/bin/sh\nTERM=tmux-256color TAVO_DIR="%s" "%s" NOTSR\necho $? > %s\nexec sleep 600\n' \
  "$LOG" "$TAVO" "$STATUS" > "$WORK/run.sh"
T kill-server >/dev/null 2>&1
RUNS=$((RUNS + 1))
SOCK=tavo-log-e2e-$$-$RUNS
T new-session -d -s e2e -x 80 -y 25 "$WORK/run.sh"
for i in $(seq 1 200); do
  [ -s "$STATUS" ] && break
  sleep 0.05
done
[ "$(cat "$STATUS" 2>/dev/null)" = 2 ] || fail "exit status $(cat "$STATUS" 2>/dev/null), want 2"
expect_screen "Program halted."
expect_screen "Error #   2 (File not found)"
expect_screen "Failure to open"
expect_screen "[OpenDbf]"
[ -e "$LOG/TAVO.DBF" ] && fail "tavo created the table"

# --------------------------------------------------------------------------
CASE="operator journey"
# A date that is not a date keeps the cursor in the Date field; an edit in
# a found contact is stored by PgDn; Browse after a failed look-up shows the
# log from its first record with the index file's name; Pack from Browse
# says "Packing..."; Submit to a full device marks nothing and Esc ends the
# program with 160.
new_log
$FILES gen "$LOG" 3 0
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex"
start
keys E
BAR=1
expect_at 3 49 "╓───── Tavo Info ─────╖"
type_text "k7new"
keys Enter
keys C-y
type_text "02/30/26"
keys Enter
type_text "X"
# still in the Date field: the X went over the first character of the date
expect_at 5 56 "X2/30/26"
keys PageDown
expect_at 5 56 "X2/30/26"
keys C-y
type_text "12/20/26"
keys Enter
expect_at 5 56 "12/20/26"
keys PageDown
expect_screen "<A>dd, <M>odify, <D>on't Add"
keys a
wait_at 13 49 "╙" || fail "no menu after Add"
# Find-number 101, the Name changed, PgDn: stored.
choose 2
expect_screen "Number to look up"
type_text "101"
keys Enter
expect_at 9 56 "101"
for i in 1 2 3 4 5 6; do keys Enter; done
keys C-y
type_text "Changed"
keys PageDown
wait_at 13 49 "╙" || fail "no menu after the found contact"
# A failed look-up, then Browse.
choose 2
expect_screen "Number to look up"
type_text "9999"
keys Enter
expect_screen "Number not found"
keys Space
wait_gone "Number not found" || fail "the not-found box stayed"
choose 7
expect_screen "BROWSE"
expect_screen "Q0ZZ"
expect_screen "tavo.ind"
keys Escape
wait_at 13 49 "╙" || fail "no menu after Browse"
quit
"$TAVO_LOG" --dir "$LOG" list > "$WORK/list" || fail "tavo-log list"
grep -q "	20261220	" "$WORK/list" || fail "the contact entered has not the date typed: $(cat "$WORK/list")"
grep -q "	Changed	" "$WORK/list" || fail "the Name changed in the found contact was not stored"
$PY -c 'import dbfread,sys; list(dbfread.DBF(sys.argv[1]))' "$LOG/TAVO.DBF" || fail "dbfread refuses the table"
check_log
# Submit to a full device: the waiting row names the reason, Esc ends with
# 160, and no contact is marked.
PRINTER=/dev/full
start
choose 5
expect_screen "Your callsign?"
type_text "q0xy"
keys Enter
expect_screen "Mark each new entry as SUBMITTED"
keys y
expect_at 1 1 "Printer: No space left on device. Waiting for printer.  Press <Esc> to abort."
keys Escape
for i in $(seq 1 200); do
  [ -s "$STATUS" ] && break
  sleep 0.05
done
[ "$(cat "$STATUS" 2>/dev/null)" = 160 ] || fail "exit status $(cat "$STATUS" 2>/dev/null), want 160"
unset PRINTER
"$TAVO_LOG" --dir "$LOG" list | cut -f10 | sort -u > "$WORK/subd"
[ "$(cat "$WORK/subd")" = F ] || fail "contacts were marked: $(cat "$WORK/subd")"
check_log
# A long listing to a printer that is slow to take it: the message row shows
# how far the listing is while the printer holds it up.
new_log
$FILES gen "$LOG" 3000 0
"$TAVO_LOG" --dir "$LOG" reindex >/dev/null || fail "reindex"
PRINTER="|sleep 3; cat >'$LOG/slow.out'"
start
choose 6
expect_screen "Your callsign?"
keys Enter
expect_screen " of 3000"
row_text 1 | grep -q "^ Printing [0-9]* of 3000" || fail "no progress on the message row: $(row_text 1)"
wait_at 13 49 "╙" || fail "no menu after the long listing"
quit
unset PRINTER
[ "$(grep -c "Q[0-9]*ZZ" "$LOG/slow.out")" = 3000 ] || fail "the slow printer did not get every contact"

T kill-server >/dev/null 2>&1
if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "e2e log: all checks passed"
