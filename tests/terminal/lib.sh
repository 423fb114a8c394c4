# Helpers for terminal tests: the real binary in a private tmux server.
# Usage: source lib.sh; tt_start "command" [cols] [rows]; tt_wait_for TEXT; tt_keys KEY...;
# tt_screen (prints the pane); tt_finish.
set -u
TT_BUILD=${1:?build directory}
TT_BUILD=$(cd "$TT_BUILD" && pwd)
TT_SOCKET="kestrova-test-$$-$RANDOM"
TT_SESSIONS=0
TT_DIR=$(mktemp -d)
TT_FAILED=0
export TERM=${TT_TERM:-xterm-256color}

tt_cleanup() {
  tmux -L "$TT_SOCKET" kill-server 2>/dev/null
  rm -rf "$TT_DIR"
}
trap tt_cleanup EXIT

tmux() { command tmux -L "$TT_SOCKET" "$@"; }

# Starts the command in an 80 x 25 (or given size) pane; its exit code lands in $TT_DIR/rc
# and the shell's terminal modes afterwards in $TT_DIR/stty.
tt_start() {
  local command=$1 cols=${2:-80} rows=${3:-25}
  tt_new_server
  tmux -f /dev/null new-session -d -s t -x "$cols" -y "$rows" \
    "cd '$TT_DIR' && $command; echo \$? > '$TT_DIR/rc.tmp'; stty -a > '$TT_DIR/stty' 2>&1; mv '$TT_DIR/rc.tmp' '$TT_DIR/rc'; sleep 30"
  tmux set-option -t t status off >/dev/null
}

# Each session gets a server of its own: a server just killed may still hold its socket.
tt_new_server() {
  command tmux -L "$TT_SOCKET" kill-server 2>/dev/null
  rm -f "$TT_DIR/rc" "$TT_DIR/rc.tmp" "$TT_DIR/stty"
  TT_SESSIONS=$((TT_SESSIONS + 1))
  TT_SOCKET="kestrova-test-$$-$RANDOM-$TT_SESSIONS"
}

tt_screen() { tmux capture-pane -p -t t; }

# Waits until the pane shows the text (up to 5 s).
tt_wait_for() {
  local text=$1 i
  for i in $(seq 1 100); do
    if tt_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: timed out waiting for: $text"
  tt_screen
  TT_FAILED=1
  return 1
}

tt_wait_gone() {
  local text=$1 i
  for i in $(seq 1 100); do
    if ! tt_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: still showing: $text"
  TT_FAILED=1
  return 1
}

tt_keys() { tmux send-keys -t t "$@"; sleep 0.15; }

# Waits for the program to end and checks its exit code.
tt_expect_exit() {
  local expected=$1 i
  for i in $(seq 1 100); do
    [ -f "$TT_DIR/rc" ] && break
    sleep 0.05
  done
  if [ ! -f "$TT_DIR/rc" ]; then echo "FAIL: program did not end"; TT_FAILED=1; return 1; fi
  local rc; rc=$(cat "$TT_DIR/rc")
  if [ "$rc" != "$expected" ]; then echo "FAIL: exit code $rc, expected $expected"; TT_FAILED=1; fi
}

# After the program ended: the shell's terminal is back in line mode with echo.
tt_expect_terminal_restored() {
  if ! grep -qE '(^| )icanon' "$TT_DIR/stty" || ! grep -qE '(^| )echo( |$)' "$TT_DIR/stty"; then
    echo "FAIL: terminal modes not restored:"; cat "$TT_DIR/stty"; TT_FAILED=1
  fi
  # The alternate screen is gone: the pane no longer shows the program's screen.
  if tt_screen | grep -qF "Version 5.01."; then echo "FAIL: program screen still shown"; TT_FAILED=1; fi
}

# Compares the pane row by row with the expected text given on standard input.
tt_expect_screen() {
  local expected actual
  expected=$(cat)
  actual=$(tt_screen)
  if [ "$expected" != "$actual" ]; then
    echo "FAIL: screen differs"; diff <(echo "$expected") <(echo "$actual"); TT_FAILED=1
  fi
}

tt_pid() { pgrep -P "$(tmux display -p -t t '#{pane_pid}')" -x "${1:-kestrova}" | head -1; }

tt_done() {
  if [ "$TT_FAILED" != 0 ]; then echo "terminal test failed"; exit 1; fi
  echo "ok"
  exit 0
}
