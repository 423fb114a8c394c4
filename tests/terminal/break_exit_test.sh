# Ctrl-Break (SIGINT) outside a print run ends the program with exit status
# 255 when an error box reads a key: at once where a box is open, and at the
# next box for a break given in the menus. Changed work is kept in a recovery
# file first, as SIGTERM keeps it, and the terminal is put back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
cd "$TT_DIR" || exit 1
label LOT.LBL '\002\000\001\001\007\000\000\375\007\000\000\000' 'Lot \016'
export KESTROVA_PRINTER=/dev/no-such-printer-here

# open_error_box: Define Label with the label changed (an X typed), then F4's box.
open_error_box() {
  tt_keys d
  tt_wait_for "Define Labels"
  tt_keys PageUp
  tt_keys X
  tt_wait_for " 1 : XLot N"
  tt_keys F4
  tt_wait_for "No such printer."
}

# A break while the box is open ends the program at once.
tt_start "'$TT_BUILD/kestrova' LOT.LBL"
tt_wait_for "Version 5.01."
open_error_box
kill -INT "$(tt_pid)"
tt_expect_exit 255
tt_expect_terminal_restored
grep -q "XLot" LOT.save.lbl 2> /dev/null || { echo "FAIL: the changed label was not kept in LOT.save.lbl"; ls; TT_FAILED=1; }
rm -f LOT.save.lbl

# A break in the main menu does nothing there; the next box's Esc honours it.
tt_start "'$TT_BUILD/kestrova' LOT.LBL"
tt_wait_for "Version 5.01."
kill -INT "$(tt_pid)"
open_error_box
[ ! -e rc ] || { echo "FAIL: the program ended before the box"; TT_FAILED=1; }
tt_keys Escape
tt_expect_exit 255
tt_expect_terminal_restored
tt_done
