# Helpers for the survival tests; source after lib.sh. The program runs from an
# interactive dash in a scratch directory, so the pane tty's modes can be read
# (stty -g, from outside) before the program starts and after it has gone, and
# its exit status shows as "RC=n" on the shell's screen.

# The screens a storm may run in, and how to reach each from the main menu.
sv_reach() {
  case $1 in
    menu) ;;
    setup) tt_keys Down Enter; tt_wait_for "Kestrova Printer Setup" ;;
    label) tt_keys d; tt_wait_for "Define Labels" ;;
    help) tt_keys F1; tt_wait_for "Define Label is where you describe" ;;
  esac
}

sv_tty() { tmux display -p -t =t: '#{pane_tty}'; }

# Starts the program in a pane of the given size (default 80 x 25) and opens the screen.
sv_start() {
  local screen=$1 cols=${2:-80} rows=${3:-25}
  tt_new_server
  # A fresh directory: a recovery file a signal left would be announced at start.
  rm -rf "$TT_DIR/work"
  mkdir -p "$TT_DIR/work"
  tmux -f /dev/null new-session -d -s t -x "$cols" -y "$rows" \
    "cd '$TT_DIR/work' && PS1='PROMPT\$ ' dash -i"
  tmux set-option -t =t: status off >/dev/null
  tt_wait_for "PROMPT"
  stty -g -F "$(sv_tty)" > "$TT_DIR/modes.before"
  tt_keys "clear; '$TT_BUILD/kestrova'; echo RC=\$?" Enter
  tt_wait_for "Version 5.01."
  tt_wait_for "Use ↑↓ keys to select item."
  SV_PID=$(tt_pid)
  tt_screen > "$TT_DIR/menu"
  sv_reach "$screen"
}

# The program is still running (it did not crash on what it was given).
sv_expect_alive() {
  if ! kill -0 "$SV_PID" 2>/dev/null; then
    echo "FAIL: the program ended during $1"; tt_screen; TT_FAILED=1; return 1
  fi
}

# The pane with its scrollback: the rest of a paste the program did not read
# reaches the shell after it and can scroll the exit status off the screen.
sv_history() { tmux capture-pane -p -S - -t =t:; }
sv_history_shows() { sv_history | grep -qF -- "$1"; }

# Waits for the program to end with the exit status, then compares the pane
# tty's modes with those before it started.
sv_expect_end() {
  local expected=$1 when=$2
  if ! tt_poll sv_history_shows "RC="; then echo "FAIL: the program did not end ($when)"; TT_FAILED=1; return 1; fi
  local rc; rc=$(sv_history | grep -o 'RC=[0-9]*' | tail -1)
  [ "$rc" = "RC=$expected" ] || { echo "FAIL: $rc, expected RC=$expected ($when)"; TT_FAILED=1; }
  stty -g -F "$(sv_tty)" > "$TT_DIR/modes.after"
  if ! cmp -s "$TT_DIR/modes.before" "$TT_DIR/modes.after"; then
    echo "FAIL: terminal modes not restored ($when)"; TT_FAILED=1
  fi
}

# Leaves the screen with keys and ends the program normally.
sv_exit_by_keys() {
  local screen=$1
  [ "$screen" = menu ] || tt_keys Escape
  # The main menu's status line shows around the help window: wait for the
  # whole menu screen.
  if ! tt_poll tt_screen_is "$(cat "$TT_DIR/menu")"; then
    echo "FAIL: not back in the main menu after $2 in $screen"; tt_screen; TT_FAILED=1; return 1
  fi
  tt_keys E
  sv_expect_end 0 "after $2 in $screen"
}
