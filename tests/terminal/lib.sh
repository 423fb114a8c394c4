# Helpers for terminal tests: the real binary in a private tmux server.
# Usage: source lib.sh; tt_start "command" [cols] [rows]; tt_wait_for TEXT; tt_keys KEY...;
# tt_screen (prints the pane); tt_done.
# Keys are sent without waiting; every check polls until the pane shows what it
# expects or TT_TIMEOUT seconds pass, so a slow machine only makes tests slower.
set -u
if ! command -v tmux > /dev/null; then
  echo "SKIP: tmux is not installed (Debian package tmux; make test installs it)"
  exit 77
fi
TT_BUILD=${1:?build directory}
TT_BUILD=$(cd "$TT_BUILD" && pwd)
TT_SOCKET="kestrova-test-$$-$RANDOM"
TT_SESSIONS=0
TT_DIR=$(mktemp -d)
TT_FAILED=0
TT_TIMEOUT=${TT_TIMEOUT:-15}
export TERM=${TT_TERM:-xterm-256color}
# The user's own print setup (print.conf) and stocks never reach a test.
export XDG_CONFIG_HOME="$TT_DIR/config"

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
  tmux set-option -t =t: status off >/dev/null
}

# Each session gets a server of its own: a server just killed may still hold its socket.
tt_new_server() {
  command tmux -L "$TT_SOCKET" kill-server 2>/dev/null
  rm -f "$TT_DIR/rc" "$TT_DIR/rc.tmp" "$TT_DIR/stty"
  TT_SESSIONS=$((TT_SESSIONS + 1))
  TT_SOCKET="kestrova-test-$$-$RANDOM-$TT_SESSIONS"
}

# Targets name the session exactly (=t:): a bare "t" is first looked up as a
# pane of the newest session, and once a test opens a second one it can land there.
tt_screen() { tmux capture-pane -p -t =t:; }

# Runs the command until it succeeds or TT_TIMEOUT seconds pass; false on time-out.
tt_poll() {
  local deadline=$((SECONDS + TT_TIMEOUT))
  while ! "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

tt_shows() { tt_screen | grep -qF -- "$1"; }
tt_not_shows() { ! tt_shows "$1"; }

# Waits until the pane shows the text.
tt_wait_for() {
  tt_poll tt_shows "$1" && return 0
  echo "FAIL: timed out waiting for: $1"
  tt_screen
  TT_FAILED=1
  return 1
}

tt_wait_gone() {
  tt_poll tt_not_shows "$1" && return 0
  echo "FAIL: still showing: $1"
  TT_FAILED=1
  return 1
}

tt_keys() { tmux send-keys -t =t: "$@"; }

# Waits for the program to end and checks its exit code.
tt_expect_exit() {
  local expected=$1
  if ! tt_poll test -f "$TT_DIR/rc"; then echo "FAIL: program did not end"; TT_FAILED=1; return 1; fi
  local rc; rc=$(cat "$TT_DIR/rc")
  if [ "$rc" != "$expected" ]; then echo "FAIL: exit code $rc, expected $expected"; TT_FAILED=1; fi
}

# The `stty -a` output in the file shows line mode with echo.
tt_expect_line_mode() {
  local file=$1 when=$2
  if ! grep -qE '(^| )icanon' "$file" || ! grep -qE '(^| )echo( |$)' "$file"; then
    echo "FAIL: terminal modes not restored $when:"; cat "$file"; TT_FAILED=1
  fi
}

# After the program ended: the shell's terminal is back in line mode with echo.
tt_expect_terminal_restored() {
  tt_expect_line_mode "$TT_DIR/stty" "after the exit"
  # The alternate screen is gone: the pane no longer shows the program's screen.
  if ! tt_poll tt_not_shows "Version 5.01."; then echo "FAIL: program screen still shown"; TT_FAILED=1; fi
}

tt_screen_is() { [ "$(tt_screen)" == "$1" ]; }

tt_row_is() { [ "$(tt_screen | sed -n "$1p")" == "$2" ]; }

# Waits until pane row $1 is exactly the text $2.
tt_expect_row() {
  tt_poll tt_row_is "$1" "$2" && return 0
  echo "FAIL: row $1 is '$(tt_screen | sed -n "$1p")', expected '$2'"
  TT_FAILED=1
  return 1
}

# Compares the pane row by row with the expected text given on standard input,
# once the expected last row has appeared (the screen is drawn top down).
tt_expect_screen() {
  local expected last
  expected=$(cat)
  last=$(printf '%s\n' "$expected" | sed '/^ *$/d' | tail -1)
  tt_poll tt_shows "$last"
  if ! tt_poll tt_screen_is "$expected"; then
    echo "FAIL: screen differs"; diff <(echo "$expected") <(tt_screen); TT_FAILED=1
  fi
}

# Opens Define Label from the main menu and loads the first label file of
# TT_DIR with F2, waiting until the form shows its COUNT labels.
tt_load_label() {
  tt_keys d
  tt_wait_for "Define Labels"
  tt_keys F2
  tt_wait_for " $TT_DIR/*.LBL "
  tt_keys Enter
  tt_wait_for "Number of labels     : $1 "
}

# A Printer Setup grid row as the pane shows it: the label, then ten bracketed bytes.
grid_row() {
  local label=$1 row byte
  shift
  row=$(printf '│ %-17s' "$label")
  for byte in "$@" 0 0 0 0 0 0 0 0 0 0; do
    [ ${#row} -ge 79 ] && break
    row+=$(printf '[%3d] ' "$byte")
  done
  printf '%s│' "$row"
}

tt_pid() { pgrep -P "$(tmux display -p -t =t: '#{pane_pid}')" -x "${1:-kestrova}" | head -1; }

tt_done() {
  if [ "$TT_FAILED" != 0 ]; then echo "terminal test failed"; exit 1; fi
  echo "ok"
  exit 0
}
