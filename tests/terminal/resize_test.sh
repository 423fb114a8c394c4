# A terminal smaller than 80 x 24 shows a request; the screen comes back whole
# once the window is large enough.
source "$(dirname "$0")/lib.sh"

tt_start "'$TT_BUILD/kestrova'" 80 23
tt_wait_for "at least 80 x 24"
tmux resize-window -t =t: -x 80 -y 25
tt_wait_for "Version 5.01."
tt_wait_for "Use ↑↓ keys to select item."
tmux resize-window -t =t: -x 70 -y 25
tt_wait_for "at least 80 x 24"
tmux resize-window -t =t: -x 100 -y 30
tt_wait_for "Version 5.01."
tt_keys E
tt_expect_exit 0
tt_done
