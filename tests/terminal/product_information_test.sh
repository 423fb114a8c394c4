# Product Information: the page with its topics on row 23, two pages per topic
# turned with PgUp and PgDn, Esc back to the topics and back to the main menu.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/menu_lib.sh"

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys i
tt_wait_for "Kestrova Product Information"
tt_expect_screen <<'SCREEN'
╒══════════════════════════════════════════════════════════════════════════════╕
│                                                                              │
│                         Kestrova Product Information                         │
│                                                                              │
╞══════════════════════════════════════════════════════════════════════════════╡
│                                                                              │
│ Kestrova designs labels and prints them on a character printer.              │
│                                                                              │
│ You describe a label: how many to print, its height and width, how many      │
│ stand side by side, the blank lines after each row, the left margin and a    │
│ running sequence number. Then you type its text, up to 13 lines of 70        │
│ characters, mark stretches of it with print attributes and draw frames       │
│ with box characters. A printer definition holds the control codes that       │
│ switch each attribute on and off on your printer.                            │
│                                                                              │
│ In the main menu, ↑ and ↓ move the highlight, Home and End jump to the       │
│ first and last item, and Enter or the item's yellow letter chooses it.       │
│                                                                              │
│ Pick a topic below with ← and → and Enter, or type its first letter.         │
│ Esc returns to the main menu.                                                │
│                                                                              │
╞══════════════════════════════════════════════════════════════════════════════╡
│             Labels              Printing           Files                     │
│      Use ← → keys to pick a topic. Press Enter to read it, Esc to leave.     │
╘══════════════════════════════════════════════════════════════════════════════╛
SCREEN
tt_expect_highlighted "Labels" 23 23
# F1, Up and PageDown do nothing here; Right and Left after them prove they were read.
tmux capture-pane -p -e -t =t: > "$TT_DIR/before"
tt_keys F1 Up PageDown Right
tt_expect_highlighted "Printing" 23 23
tt_keys Left
tt_expect_highlighted "Labels" 23 23
tt_expect_unchanged "$TT_DIR/before"
tt_keys Right
tt_expect_highlighted "Printing" 23 23

tt_keys Enter
tt_wait_for "Printing: Printer Setup"
tt_wait_for "Page 1 of 2"
tt_keys PageDown
tt_wait_for "Printing: where the labels go"
tt_wait_for "kestrova-print [-o FILE] LABEL.LBL [PRINTER.PRN]"
tt_keys PageUp
tt_wait_for "Printing: Printer Setup"
tt_keys Escape
tt_wait_for "Kestrova Product Information"
tt_expect_highlighted "Printing" 23 23

tt_keys f
tt_wait_for "Files: label and printer definitions"
tt_keys PageDown
tt_wait_for "Files: loading and saving"
tt_keys Escape
tt_wait_for "Kestrova Product Information"
tt_expect_highlighted "Files" 23 23

tt_keys Escape
tt_wait_for "Version 5.01."
tt_expect_highlighted "Product Information"
tt_keys e
tt_expect_exit 0
tt_done
