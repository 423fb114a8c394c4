# Rapid resizes between 10 x 5 and 250 x 80 in the main menu, Printer Setup and
# the help window: the program keeps running, shows its whole screen again once
# the window is 80 x 25, still answers keys, and ends with the terminal modes
# as they were.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/survival_lib.sh"

for screen in menu label setup help; do
  sv_start "$screen"
  tt_screen > "$TT_DIR/screen"
  for _ in $(seq 1 40); do
    tmux resize-window -t =t: -x $((10 + RANDOM % 241)) -y $((5 + RANDOM % 76))
  done
  tmux resize-window -t =t: -x 10 -y 5
  tmux resize-window -t =t: -x 250 -y 80
  tmux resize-window -t =t: -x 80 -y 25
  sv_expect_alive "the resizes in $screen" || continue
  if ! tt_poll tt_screen_is "$(cat "$TT_DIR/screen")"; then
    echo "FAIL: $screen not shown whole after the resizes"; tt_screen; TT_FAILED=1
  fi
  sv_exit_by_keys "$screen" "the resizes"
done
tt_done
