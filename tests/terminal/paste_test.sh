# Bracketed paste through tmux (paste-buffer -p): a pasted address fills the
# label lines from the cursor and never reaches the form; what does not fit
# is counted on row 17. In a number field a paste gives the first whole
# number in it, is refused with the beep when there is none, and never moves
# to another field. An escape byte pasted into the save window's name is
# dropped and the rest kept. In the main menu a paste is dropped (pasted "d"
# opens nothing).
source "$(dirname "$0")/lib.sh"

# Pastes the text (printf format) into the pane as the terminal would, bracketed.
tt_paste() {
  tmux set-buffer -b paste -- "$(printf "$1")"
  tmux paste-buffer -p -d -b paste -t =t:
}

# The bells the program rings, from what it writes to the terminal.
bells() { tr -cd '\a' < "$TT_DIR/stream" | wc -c; }
bells_are() { [ "$(bells)" -eq "$1" ]; }

tt_start "KESTROVA_PRINTER=/dev/null '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tmux pipe-pane -o -t =t: "cat >> '$TT_DIR/stream'"

# ---- Main menu: dropped ----
# Pasted as keys, "p" would open Printer Setup and the "d" after it would stay there.
tt_paste 'p'
tt_keys d
tt_wait_for "Define Labels"

# ---- Label text: seven lines into a label of six ----
tt_wait_for "Number of labels     : 10 "
tt_keys PageUp
# Line two is longer than the label's 35 columns by 2, line 3 has a tab and
# a euro sign (no code page 437 form), line 7 lies past the last line.
tt_paste 'Mrs Ada Example\nFlat 4, Long Road Business Park 12345\nX\tY \xe2\x82\xac\nKestrel Lane 9\nSouthtown\nUnited Kingdom\n4711'
tt_expect_row 7 "│                    1 : Mrs Ada Example                                       │"
tt_expect_row 8 "│                    2 : Flat 4, Long Road Business Park 123                   │"
tt_expect_row 9 "│                    3 : X Y                                                   │"
tt_expect_row 12 "│                    6 : United Kingdom                                        │"
tt_expect_row 17 "╞══════════════════════ 7 pasted characters were left out ═════════════════════╡"
tt_expect_row 18 "│       Number of labels     : 10            Height of labels     : 6          │"
tt_expect_row 19 "│       Width of labels      : 35            Space Between labels : 2          │"
# Typing goes on after the last character placed.
tmux send-keys -t =t: -l "!"
tt_expect_row 12 "│                    6 : United Kingdom!                                       │"

# ---- Number field: the first whole number, no move ----
tt_keys PageDown
tt_paste '47x1\n1\n'
tt_expect_row 18 "│       Number of labels     : 47            Height of labels     : 6          │"
# Still in Number of labels: Backspace takes its last digit.
tt_keys BSpace
tt_expect_row 18 "│       Number of labels     : 4             Height of labels     : 6          │"
tt_expect_row 19 "│       Width of labels      : 35            Space Between labels : 2          │"
# An address line gives its number, not its digits run together.
tt_paste 'Flat 12, Mill Road 1'
tt_expect_row 18 "│       Number of labels     : 12            Height of labels     : 6          │"
# No number at all: refused with the beep, the value stays.
before=$(bells)
tt_paste 'none here'
tt_poll bells_are $((before + 1)) || { echo "FAIL: $(bells) bells, expected $((before + 1))"; TT_FAILED=1; }
tt_expect_row 18 "│       Number of labels     : 12            Height of labels     : 6          │"

tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_wait_for "Leave without saving"
tt_keys l
tt_expect_exit 0
tt_expect_terminal_restored

# ---- The save window's name: an escape byte is dropped, the rest kept ----
# The bytes as a terminal sends them: an escape alone and one that begins a
# sequence, inside the paste's marks.
tt_start "KESTROVA_PRINTER=/dev/null '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys F3
tt_wait_for "Enter Filename to save:"
tt_keys C-y
tmux send-keys -t =t: -H 1b 5b 32 30 30 7e 61 62 1b 63 64 1b 5b 31 6d 65 66 1b 5b 32 30 31 7e
tt_keys Home
tt_wait_for "Enter Filename to save: abcd[1me "
tt_keys Enter
tt_wait_gone "Save Configuration"
tt_poll test -f "$TT_DIR/abcd[1mef.lbl" || { echo "FAIL: not saved as abcd[1mef.lbl: $(ls "$TT_DIR")"; TT_FAILED=1; }

tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_expect_exit 0
tt_done
