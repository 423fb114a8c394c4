# A stop signal that arrives while a frame is being written waits for the
# frame: after the stop the shell's screen holds no piece of it, the modes are
# line mode again, and fg brings the whole screen back. Redraws are forced by a
# stream of SIGWINCH on a pane larger than 80 x 25 (each one a full frame).
source "$(dirname "$0")/lib.sh"

tt_new_server
tmux -f /dev/null new-session -d -s t -x 200 -y 60 "PS1='PROMPT\$ ' dash -i"
tmux set-option -t =t: status off >/dev/null
tt_wait_for "PROMPT"
tt_keys "'$TT_BUILD/kestrova'" Enter
tt_wait_for "Version 5.01."
tty=$(tmux display -p -t =t: '#{pane_tty}')
pid=$(tt_pid)

# Only prompts (with the command typed), dash's job lines and blank lines may remain.
shell_only() {
  ! tt_screen | grep -vE '^(PROMPT\$.*|\[[0-9]+\] *\+ *Stopped .*kestrova.*|"[^"]*kestrova"| *)$' | grep -q .
}

for round in 1 2 3 4 5 6 7 8; do
  for _ in $(seq 1 $((40 + round * 7))); do kill -WINCH "$pid"; done
  kill -TSTP "$pid"
  if ! tt_poll tt_shows "Stopped"; then echo "FAIL: round $round: not stopped"; tt_screen; TT_FAILED=1; break; fi
  # The frame in flight must not follow the restore onto the shell's screen.
  sleep 0.2
  if ! shell_only; then echo "FAIL: round $round: frame left on the shell's screen:"; tt_screen; TT_FAILED=1; break; fi
  stty -a -F "$tty" > "$TT_DIR/suspended"
  tt_expect_line_mode "$TT_DIR/suspended" "while suspended (round $round)"
  tt_keys "clear; fg" Enter
  tt_wait_for "Use ↑↓ keys to select item." || break
done
tt_keys E
tt_poll tt_shows "PROMPT" || { echo "FAIL: program did not end"; TT_FAILED=1; }
stty -a -F "$tty" > "$TT_DIR/after"
tt_expect_line_mode "$TT_DIR/after" "after the exit"
tt_done
