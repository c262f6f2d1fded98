# Sourced first by every end-to-end script. The settings the scripts depend
# on are set or cleared whatever the user's environment holds, and the
# script's clean-up runs however it ends: on exit, on a signal, and on a
# time-out of its own that comes before the test runner's (whose kill cannot
# be caught and would leave tmux servers and their programs running).
for _e2e_v in $(compgen -e); do
  case $_e2e_v in
  TAVO_*) unset "$_e2e_v" ;;
  esac
done
unset _e2e_v NO_COLOR COUNTRY TMUX LC_CTYPE LANGUAGE PRINTER
export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8

# e2e_end SECONDS CLEANUP: runs the function CLEANUP once when the script
# ends, and ends the script (status 124) after SECONDS (once the command in
# the foreground returns: the scripts' commands are short polls).
e2e_end() {
  E2E_CLEANUP=$2
  trap _e2e_finish EXIT
  trap 'exit 130' INT
  trap 'exit 129' HUP
  trap 'echo "FAIL: the script ran out of its time or was stopped"; exit 124' TERM
  (
    sleep "$1" &
    s=$!
    trap 'kill $s 2>/dev/null; exit 0' TERM
    wait $s && kill -TERM $$ 2>/dev/null
  ) &
  E2E_WATCHDOG=$!
}

_e2e_finish() {
  local rc=$?
  trap - EXIT TERM INT HUP
  [ -n "${E2E_WATCHDOG:-}" ] && kill "$E2E_WATCHDOG" 2>/dev/null
  "$E2E_CLEANUP"
  exit $rc
}
