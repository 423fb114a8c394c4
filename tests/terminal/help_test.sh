# Help from the main menu: F1 shows the entry's topic in the window at columns
# 21 to 60, rows 8 to 19; PgDn turns the page; F1 again opens the topic index,
# Enter follows the highlighted topic, Alt-F1 goes back; Esc puts the screen
# back exactly, and the next F1 and Alt-F1 return to the topic left with Esc;
# cross-references lead to the topics on the help window's keys and on typing
# a code byte.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/menu_lib.sh"

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tmux capture-pane -p -e -t =t: > "$TT_DIR/before"

tt_keys F1
tt_wait_for "Define Label is where you describe"
tt_expect_row 8  "│                   ╒═══════════ Define Label  ════════════╕                   │"
tt_expect_row 9  "│                   │ Define Label is where you describe   │                   │"
tt_expect_row 18 "│                   │                                      │                   │"
tt_expect_row 19 "│                   ╘══════════════════════════════ PgDn ══╛                   │"

tt_keys PageDown
tt_wait_for "Moving about the screen:"
tt_expect_row 19 "│                   ╘═════════════════════════ PgUp/PgDn ══╛                   │"

# The index lists the topics by name; the second is Condense Off.
tt_keys F1
tt_wait_for "═ Topics ═"
tt_expect_row 9  "│                   │ Blank Label                          │                   │"
tt_expect_row 10 "│                   │ Condense Off                         │                   │"
tt_keys Down Enter
tt_wait_for "Condense Off: the code that returns"
tt_expect_row 8  "│                   ╒═══════════ Condense Off   ═══════════╕                   │"

tmux send-keys -t =t: M-F1
tt_wait_for "Moving about the screen:"
tt_expect_row 8  "│                   ╒═══════════ Define Label  ════════════╕                   │"

tt_keys Escape
tt_wait_gone "Moving about the screen:"
tt_expect_unchanged "$TT_DIR/before"

# The topic on screen at Esc is the newest in the history.
tt_keys F1
tt_wait_for "Define Label is where you describe"
tmux send-keys -t =t: M-F1
tt_wait_for "Moving about the screen:"
tt_keys Escape
tt_wait_gone "Moving about the screen:"
tt_expect_unchanged "$TT_DIR/before"

# The help window's own keys: the cross-reference on the page before the last
# of Define Label leads to them.
tt_keys F1
tt_wait_for "Define Label is where you describe"
tt_keys End
tt_wait_for "Shift-F4 shows what the printer"
tt_keys PageUp
tt_wait_for "Keys of the Define Label screen:"
tt_keys Enter
tt_wait_for "Keys of the help window:"
tt_wait_for "═ Using Help ═"
tt_keys Escape
tt_wait_gone "Keys of the help window:"

# Another entry asks for its own topic; its second cross-reference explains
# typing a code byte.
tt_keys Down F1
tt_wait_for "Printer Setup holds the control"
tt_expect_row 8  "│                   ╒═══════════ Printer Setup ════════════╕                   │"
tt_keys Right Enter
tt_wait_for "In Printer Setup each byte of a"
tt_wait_for "═ Editing a Code Byte ═"
tt_keys Escape
tt_wait_gone "In Printer Setup each byte of a"
tt_expect_highlighted "Printer Setup"

tt_keys Down Down Enter
tt_expect_exit 0
tt_done
