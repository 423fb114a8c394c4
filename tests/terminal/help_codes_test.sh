# The help topic on codes: F1 on Printer Setup's User A On row leads to it
# through a cross-reference; its pages turn, its own cross-reference leads to
# Page Printing, and Alt-F1 comes back to it.
source "$(dirname "$0")/lib.sh"

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys Down Enter
tt_wait_for "Kestrova Printer Setup"
tt_keys Down Down Down Down Down Down Down Down Down Down F1
tt_wait_for "User A On: a code of your own"
# The fourth cross-reference of the page.
tt_keys Right Right Right Enter
tt_wait_for "═ QR Codes and Barcodes ═"
tt_wait_for "│ On pages, cells marked UserA (Alt-A  │"
tt_keys PageDown PageDown
tt_wait_for "F4 draws UserA as Code 128 and UserB"
tt_keys End
tt_wait_for "cannot hold, or a code too large for"
tt_keys Enter
tt_wait_for "═ Page Printing ═"
tmux send-keys -t =t: M-F1
tt_wait_for "cannot hold, or a code too large for"
tt_keys Escape
tt_wait_gone "═ QR Codes and Barcodes ═"
tt_keys Escape
tt_wait_gone "Kestrova Printer Setup"
tt_keys Down Down Enter
tt_expect_exit 0
tt_done
