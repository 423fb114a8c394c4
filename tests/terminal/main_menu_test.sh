# The main menu: moving the bar, hot letters, keys that do nothing, the entry
# last chosen highlighted on return, and Exit to Dos.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/menu_lib.sh"

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_expect_highlighted "Define Label"

tt_keys Up
tt_expect_highlighted "Exit to Dos"
tt_keys Down
tt_expect_highlighted "Define Label"
tt_keys End
tt_expect_highlighted "Exit to Dos"
tt_keys Home Down
tt_expect_highlighted "Printer Setup"

# x is no hot letter and Esc leaves the menu as it was (F1: help_test.sh).
# The bar moved down and back after each proves the key was read.
tmux capture-pane -p -e -t =t: > "$TT_DIR/before"
for key in x Escape; do
  tt_keys "$key"
  # A lone Esc is told from the start of a key sequence by the pause after it.
  [ "$key" = Escape ] && sleep 0.3
  tt_keys Down
  tt_expect_highlighted "Product Information"
  tt_keys Up
  tt_expect_highlighted "Printer Setup"
  tt_expect_unchanged "$TT_DIR/before"
done

# A lower-case hot letter chooses at once, wherever the bar stands.
tt_keys Up p
tt_wait_for "Kestrova Printer Setup"
tt_keys Escape
tt_wait_for "Version 5.01."
tt_expect_highlighted "Printer Setup"

tt_keys d
tt_wait_for "Define Labels"
tt_keys Escape
tt_wait_for "Version 5.01."
tt_expect_highlighted "Define Label"

tt_keys Down Down Down Enter
tt_expect_exit 0
tt_expect_terminal_restored
tt_done
