#!/usr/bin/env bash
# The installed form: `cmake --install` into a scratch prefix, then the
# installed programs run from there, far from the build folder: tavo-log
# --version, create and check, and tavo-edit in a tmux pane whose F1 shows
# the help text from PREFIX/share/tavo.
# Usage: install_test.sh BUILD_DIR VERSION
set -u
BUILD=$1
VERSION=$2
HERE=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

WORK=$(mktemp -d)
SOCK="tavo-install-$$"
T() { tmux -L "$SOCK" -f /dev/null "$@"; }
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
trap cleanup EXIT
unset TMUX TAVO_DIR TAVO_HEAP TAVO_PRINTER TAVO_HOTKEY TAVO_RIG NO_COLOR COUNTRY
export TMUX_TMPDIR=$WORK LC_ALL=C.UTF-8

fail() { echo "FAIL: $*"; exit 1; }
capture() { T capture-pane -p -t inst 2>/dev/null; }
. "$HERE/../support/tmux_wait.sh"

P=$WORK/prefix
cmake --install "$BUILD" --prefix "$P" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "cmake --install failed"; }

for f in bin/tavo bin/tavo-log bin/tavo-edit share/tavo/EDITOR.HLP \
  share/man/man1/tavo.1 share/man/man1/tavo-log.1 share/man/man1/tavo-edit.1 \
  share/doc/tavo/README.md share/doc/tavo/copyright \
  share/bash-completion/completions/tavo-log; do
  [ -f "$P/$f" ] || fail "not installed: $f"
done
[ -e "$P/bin/EDITOR.HLP" ] && fail "the help text is installed among the programs"
grep -q '^License: MIT' "$P/share/doc/tavo/copyright" || fail "the copyright file names no licence"

# Only the installed programs are on PATH.
export PATH="$P/bin:/usr/bin:/bin"
out=$(tavo-log --version) || fail "tavo-log --version failed"
[ "$out" = "tavo-log $VERSION" ] || fail "tavo-log --version printed '$out'"
[ "$(tavo-log -V)" = "$out" ] || fail "tavo-log -V differs from --version"

D=$WORK/log
mkdir -p "$D"
tavo-log --dir "$D" create >"$WORK/create.log" 2>&1 || { cat "$WORK/create.log"; fail "installed create failed"; }
tavo-log --dir "$D" check >"$WORK/check.log" 2>&1 || { cat "$WORK/check.log"; fail "installed check failed"; }
for f in TAVO.DBF TAVO.DBT tavo.ind tavc.ind; do [ -s "$D/$f" ] || fail "create made no $f"; done

# Each manual page renders without a warning.
for page in tavo tavo-log tavo-edit; do
  warnings=$(groff -man -ww -z "$P/share/man/man1/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $page.1: $warnings"
  MANWIDTH=80 man -l "$P/share/man/man1/$page.1" 2>/dev/null | grep -q "^NAME" || fail "man -l shows no $page.1"
done

# The completion offers the commands, directories after --dir and ADIF files
# after adif-import.
mkdir -p "$WORK/comp/logdir" && touch "$WORK/comp/old.adi" "$WORK/comp/notes.txt"
complete_line() {
  (cd "$WORK/comp" && bash -c '
    . /usr/share/bash-completion/bash_completion 2>/dev/null || exit 3
    . "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _tavo_log; printf "%s\n" "${COMPREPLY[@]}"' _ "$P/share/bash-completion/completions/tavo-log" "$@")
}
comp=$(complete_line tavo-log adif-)
[ $? -ne 3 ] || fail "bash-completion is not installed (scripts/install-deps.sh installs it)"
[ "$(echo "$comp" | sort | tr '\n' ' ')" = "adif-export adif-import " ] || fail "completion of 'adif-' offers: $comp"
comp=$(complete_line tavo-log --dir "")
[ "$comp" = "logdir" ] || fail "completion after --dir offers: $comp"
comp=$(complete_line tavo-log adif-import "")
echo "$comp" | grep -qx old.adi || fail "completion after adif-import offers: $comp"
echo "$comp" | grep -qx notes.txt && fail "completion after adif-import offers a text file: $comp"

# tavo-edit from the prefix: F1 shows the installed help text's topics.
cd "$WORK" || fail "no work folder"
printf 'hello\n' >note.txt
T new-session -d -s inst -x 80 -y 25 "env TERM=tmux-256color PATH='$PATH' tavo-edit note.txt; sleep 30"
wait_for "hello" || fail "tavo-edit did not show the file: $(capture)"
T send-keys -t inst F1
wait_for "Moving the cursor" || fail "F1 did not show the installed help: $(capture)"
T send-keys -t inst Enter
wait_for "Arrow keys, or Ctrl-E up" || fail "the first topic's text did not show: $(capture)"
# README's quick start with the installed tavo: create, Enter #, Find-call,
# Print to a file.
Q=$WORK/quick
"$P/bin/tavo-log" --dir "$Q" create >/dev/null 2>&1 || fail "quick start: create failed"
T new-session -d -s quick -x 80 -y 25 "env TERM=tmux-256color TAVO_DIR='$Q' TAVO_PRINTER='$Q/list.txt' tavo NOTSR; echo \$? >'$WORK/quick.status'; sleep 30"
qcap() { T capture-pane -p -t quick 2>/dev/null; }
qwait() { local i; for i in $(seq 1 200); do qcap | grep -qF -- "$1" && return 0; sleep 0.05; done; fail "quick start: never showed '$1': $(qcap)"; }
qwait "Find-number"
T send-keys -t quick Enter
qwait "Tavo Info"
T send-keys -t quick W1AW Enter
qwait "Time:"
T send-keys -t quick Enter 18:30 28.400 SSB 12345 Enter Hiram Enter Newington Enter Enter Enter
qwait "<A>dd"
T send-keys -t quick A
qwait "Find-number"
T send-keys -t quick Down Down Enter
qwait "Callsign to look up"
T send-keys -t quick W1AW Enter
qwait "Newington"
T send-keys -t quick Escape
qwait "Browse"
T send-keys -t quick Down Down Down Enter
qwait "Your callsign?"
T send-keys -t quick Q0XY Enter
for i in $(seq 1 200); do grep -q "12345  W1AW" "$Q/list.txt" 2>/dev/null && break; sleep 0.05; done
grep -q "12345  W1AW       [0-9/]* 18:3028.400 SSB  Hiram      Newington" "$Q/list.txt" ||
  fail "quick start: the printed list lacks the contact: $(cat "$Q/list.txt" 2>/dev/null | head -12)"

echo "PASS: installed into a scratch prefix; tavo-log $VERSION, create, check, man pages, completion and tavo-edit's help work from there"
