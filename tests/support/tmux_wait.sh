# Polling waits of the tmux end-to-end scripts, sourced by them. Each script
# defines `capture`, which prints its pane's text. Every wait gives up after
# about 30 s (a generous bound for a slow, busy machine) and then returns 1.

# Until the pane shows the text.
wait_for() {
  local text=$1 i
  for i in $(seq 1 600); do
    capture | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  return 1
}

# Until the pane no longer shows the text.
wait_gone() {
  local text=$1 i
  for i in $(seq 1 600); do
    capture | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  return 1
}

# Until the file exists and is not empty.
wait_file() {
  local f=$1 i
  for i in $(seq 1 600); do
    [ -s "$f" ] && return 0
    sleep 0.05
  done
  return 1
}

# Until the shell condition holds.
wait_until() {
  local i
  for i in $(seq 1 600); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}
