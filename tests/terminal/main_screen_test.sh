# The main screen with its menu as a newcomer sees it, and E to leave with exit code 0.
source "$(dirname "$0")/lib.sh"

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
# The screen itself is main_screen.txt, which the TERM matrix test shares.
tt_expect_screen < "$(dirname "$0")/main_screen.txt"
tt_keys e
tt_expect_exit 0
tt_expect_terminal_restored
tt_done
