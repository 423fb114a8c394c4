# The mouse in tmux: the program asks for SGR mouse reports at start-up (tmux's
# pane flags show the modes the program set), gives them up while suspended and
# on exit, and acts on reports written into the pane as a terminal sends them:
# a click chooses a menu entry, places the cursor on a Printer Setup byte and a
# label-text cell, answers the unsaved-changes question, dismisses an error
# box; the wheel turns pages; the second click of a double click that opened a
# screen is dropped. --no-mouse,
# KESTROVA_MOUSE=0 and terminals without a mouse leave the modes off, and a
# report nobody asked for changes nothing.
source "$(dirname "$0")/lib.sh"

# Writes an SGR report into the pane: button column row, M press or m release.
tt_mouse() {
  local hex
  hex=$(printf '\033[<%d;%d;%d%s' "$1" "$2" "$3" "$4" | od -An -tx1)
  # shellcheck disable=SC2086
  tmux send-keys -t =t: -H $hex
}
tt_click() { tt_mouse 0 "$1" "$2" M; tt_mouse 0 "$1" "$2" m; }
# Clicks on the first cell of a text where the pane shows it.
tt_click_text() {
  local at
  at=$(tt_screen | perl -CSD -e '$text = shift; while (<STDIN>) { $i = index($_, $text);
    if ($i >= 0) { print $i + 1, " $.\n"; exit } }' "$1")
  if [ -z "$at" ]; then echo "FAIL: no '$1' to click on"; TT_FAILED=1; return 1; fi
  # shellcheck disable=SC2086
  tt_click $at
}
tt_wheel_down() { tt_mouse 65 "$1" "$2" M; }

# Standard (1000) and SGR (1006) reporting as tmux has them for the pane.
tt_mouse_modes() { tmux display -p -t =t: '#{mouse_standard_flag}#{mouse_sgr_flag}'; }
tt_modes_are() { [ "$(tt_mouse_modes)" = "$1" ]; }
tt_expect_modes() {
  tt_poll tt_modes_are "$1" && return 0
  echo "FAIL: mouse modes $(tt_mouse_modes), expected $1 ($2)"; TT_FAILED=1
}

# ---- Clicks on the program's screens ----
printf 'short' > "$TT_DIR/BAD.LBL"
printf 'short' > "$TT_DIR/CAT.LBL"
tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_expect_modes 11 "at start-up"

# The main menu: a click on Printer Setup (row 13) chooses it.
tt_click 33 13
tt_wait_for "Kestrova Printer Setup"
# The third byte of the third row: 65 typed there shows there.
tt_click 33 5
tt_keys 6 5
tt_poll sh -c "tmux -L '$TT_SOCKET' capture-pane -p -t =t: | sed -n 5p | grep -q '\[  0\] \[  0\] \[ 65\]'" ||
  { echo "FAIL: 65 not in the third byte of row 5"; tt_screen; TT_FAILED=1; }
tt_keys Escape
tt_wait_for "Version 5.01."

# Product Information: a click on the Files topic opens it, the wheel turns its
# page, a click anywhere goes back as Esc does.
tt_click 42 15
tt_wait_for "Kestrova Product Information"
tt_click 55 23
tt_wait_for "Files: label and printer definitions"
tt_wheel_down 40 12
tt_wait_for "Files: loading and saving"
tt_click 40 12
tt_wait_for "Kestrova Product Information"
tt_keys Escape
tt_wait_for "Version 5.01."

# Define Label: a click on the third cell of label line 1, then typing.
tt_click 33 11
tt_wait_for "Define Labels"
tt_click 28 7
tt_keys X
tt_wait_for " 1 :   X"
# F2 asks first (the typed X is not saved): a click on the message does
# nothing, a click on "Go back" goes back. Asked again, a click on "Leave"
# lists the label files, the bar on BAD: a click moves it to CAT, a second one
# loads CAT; a file that short names an error box, which a click dismisses.
tt_keys F2
tt_wait_for "Unsaved Changes"
tt_click_text "changes that"
tt_click_text "Go back"
tt_wait_gone "Unsaved Changes"
tt_not_shows "*.LBL" || { echo "FAIL: a click on Go back opened the picker"; TT_FAILED=1; }
tt_keys F2
tt_wait_for "Unsaved Changes"
tt_click_text "Leave without"
tt_wait_for "CAT"
tt_click_text "CAT"
# The bar (white on black) is on CAT now, no longer on BAD.
tt_poll sh -c "tmux -L '$TT_SOCKET' capture-pane -p -e -t =t: | grep -q '40m CAT'" ||
  { echo "FAIL: the bar did not leave BAD"; TT_FAILED=1; }
tt_click_text "CAT"
tt_wait_for "Press ESC."
tt_click 5 5
tt_wait_gone "Press ESC."
tt_keys Escape
tt_wait_for "Version 5.01."

tt_click 33 17
tt_wait_for "Unsaved Changes"
tt_click_text "L Leave"
tt_expect_exit 0
tt_expect_modes 00 "after the exit"
tt_expect_terminal_restored

# A double click on Define Label, as one write: the first click opens the
# screen, the second (aimed at the menu) is dropped, so the cursor stays in
# the form's first field, where 7 is typed, and not in label line 5.
tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
# shellcheck disable=SC2046
tmux send-keys -t =t: -H $(printf '\033[<0;33;11M\033[<0;33;11m\033[<0;33;11M\033[<0;33;11m' | od -An -tx1)
tt_wait_for "Define Labels"
tt_keys 7
tt_wait_for "Number of labels     : 710"
tt_row_is 11 "│                    5 :                                                       │" ||
  { echo "FAIL: the second click reached the label text"; tt_screen; TT_FAILED=1; }
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_wait_for "Unsaved Changes"
tt_keys l
tt_expect_exit 0

# Suspended the modes are off; fg turns them back on. An interactive dash does
# the job control, as a user's shell would.
tt_new_server
tmux -f /dev/null new-session -d -s t -x 80 -y 25 "PS1='PROMPT\$ ' dash -i"
tmux set-option -t =t: status off >/dev/null
tt_wait_for "PROMPT"
tt_keys "'$TT_BUILD/kestrova'" Enter
tt_wait_for "Version 5.01."
tt_expect_modes 11 "started from a shell"
kill -TSTP "$(tt_pid)"
tt_wait_for "Stopped"
tt_expect_modes 00 "while suspended"
tt_keys "fg; echo \$? > '$TT_DIR/rc'" Enter
tt_wait_for "Version 5.01."
tt_expect_modes 11 "after fg"
tt_click 33 17
tt_expect_exit 0
tt_expect_modes 00 "after the exit"

# ---- Where the mouse stays the terminal's ----
for how in "--no-mouse" "KESTROVA_MOUSE=0" "TERM=linux" "TERM=vt100"; do
  case $how in
    --*) command="'$TT_BUILD/kestrova' $how" ;;
    *) command="env $how '$TT_BUILD/kestrova'" ;;
  esac
  tt_start "$command"
  tt_wait_for "Version 5.01."
  tt_expect_modes 00 "$how"
  # The report nobody asked for is dropped whole: Exit to Dos stays unchosen,
  # and the key after it arrives intact.
  tt_click 33 17
  tt_keys Down
  tt_keys Enter
  tt_wait_for "Kestrova Printer Setup" || echo "($how)"
  tt_keys Escape
  tt_wait_for "Version 5.01."
  tt_keys E
  tt_expect_exit 0
done
tt_done
