# The main screen with its menu as a newcomer sees it, and E to leave with exit code 0.
source "$(dirname "$0")/lib.sh"

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_expect_screen <<'SCREEN'
╒══════════════════════════════════════════════════════════════════════════════╕
│                                                                              │
│          Kestrova - Label Design and Printing System.  Version 5.01.         │
│                                                                              │
╞══════════════════════════════════════════════════════════════════════════════╡
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                             Define Label                                     │
│                                                                              │
│                             Printer Setup                                    │
│                                                                              │
│                             Product Information                              │
│                                                                              │
│                             Exit to Dos                                      │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
╞══════════════════════════════════════════════════════════════════════════════╡
│                Use ↑↓ keys to select item. Press F1 for help.                │
╘══════════════════════════════════════════════════════════════════════════════╛
SCREEN
tt_keys e
tt_expect_exit 0
tt_expect_terminal_restored
tt_done
