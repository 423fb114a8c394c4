# A terminal of 80 x 24, as most open by default: the screen shows without its
# bottom border, every line of text in its place; a click and the cursor land
# on the cells shown; growing to 80 x 25 brings the border back, shrinking
# below 80 x 24 asks for a larger window, and back at 80 x 24 the screen
# returns whole.
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)

tt_mouse() {
  local hex
  hex=$(printf '\033[<%d;%d;%d%s' "$1" "$2" "$3" "$4" | od -An -tx1)
  # shellcheck disable=SC2086
  tmux send-keys -t =t: -H $hex
}
tt_click() { tt_mouse 0 "$1" "$2" M; tt_mouse 0 "$1" "$2" m; }

# The terminal's cursor (1-based column and row) and whether it is shown.
tt_cursor() { tmux display -p -t =t: '#{e|+:#{cursor_x},1} #{e|+:#{cursor_y},1} #{cursor_flag}'; }
tt_cursor_is() { [ "$(tt_cursor)" = "$1" ]; }
tt_expect_cursor() {
  tt_poll tt_cursor_is "$1" && return 0
  echo "FAIL: cursor at $(tt_cursor), expected $1 ($2)"; TT_FAILED=1
}

tt_start "'$TT_BUILD/kestrova'" 80 24
head -24 "$here/main_screen.txt" | tt_expect_screen

# A click on Printer Setup (row 13) chooses it; a click on the third byte of
# Reset Printer, the last row of the grid, puts the cursor there and 65 typed
# shows in it; the key lines below the grid are all there.
tt_click 33 13
tt_wait_for "Kestrova Printer Setup"
tt_wait_for "F1:Help   F2:Load Settings   F3:Save Settings   F4:Clear Settings"
tt_click 33 17
tt_expect_cursor "35 17 1" "at the end of the clicked byte"
tt_keys 6 5
tt_expect_row 17 "$(grid_row "Reset Printer" 0 0 65)"
tt_keys Escape
tt_wait_for "Version 5.01."

# Define Label: both key lines show, the last on the terminal's last row; a
# click on label line 6 places the cursor there and the text typed lands there.
tt_keys d
tt_wait_for "Define Labels"
tt_expect_row 24 "│  Esc:Main Menu  Shift-F1:Clear Label  Shift-F10:Change Frame  Alt-P:Print To │"
tt_click 26 12
tt_expect_cursor "26 12 1" "on label line 6"
tt_keys Z
tt_expect_row 12 "│                    6 : Z                                                     │"
tt_expect_cursor "27 12 1" "after the typed Z"

# 80 x 25 shows the whole screen, bottom border and all.
tmux resize-window -t =t: -x 80 -y 25
tt_expect_row 25 "╘══════════════════════════════════════════════════════════════════════════════╛"
tt_expect_row 24 "│  Esc:Main Menu  Shift-F1:Clear Label  Shift-F10:Change Frame  Alt-P:Print To │"
tt_expect_cursor "27 12 1" "after growing"
tmux resize-window -t =t: -x 80 -y 23
tt_wait_for "Please make this window at least 80 x 24."
tmux resize-window -t =t: -x 80 -y 24
tt_expect_row 24 "│  Esc:Main Menu  Shift-F1:Clear Label  Shift-F10:Change Frame  Alt-P:Print To │"
tt_expect_row 12 "│                    6 : Z                                                     │"
tt_expect_cursor "27 12 1" "at 80 x 24 again"
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_wait_for "Unsaved Changes"
tt_keys l
tt_expect_exit 0
tt_expect_terminal_restored
tt_done
