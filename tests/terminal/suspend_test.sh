# SIGTSTP gives the terminal back to the shell in line mode with echo; fg takes
# it again and redraws, and the program still ends normally with exit code 0.
source "$(dirname "$0")/lib.sh"

# dash leaves the terminal modes alone when a job stops (bash would put its own
# back), so what the stopped program left is what stty reads.
tt_new_server
tmux -f /dev/null new-session -d -s t -x 80 -y 25 "PS1='PROMPT\$ ' dash -i"
tmux set-option -t =t: status off >/dev/null
tt_wait_for "PROMPT"
tt_keys "'$TT_BUILD/kestrova'" Enter
tt_wait_for "Version 5.01."
kill -TSTP "$(tt_pid)"
tt_wait_for "Stopped"
# Read from outside: text typed into the pane would prove nothing about them.
stty -a -F "$(tmux display -p -t =t: '#{pane_tty}')" > "$TT_DIR/suspended"
tt_expect_line_mode "$TT_DIR/suspended" "while suspended"
tt_keys "fg; echo \$? > '$TT_DIR/rc.tmp'; stty -a > '$TT_DIR/stty'; mv '$TT_DIR/rc.tmp' '$TT_DIR/rc'" Enter
tt_wait_for "Version 5.01."
tt_wait_for "Use ↑↓ keys to select item."
tt_keys E
tt_expect_exit 0
tt_expect_terminal_restored
tt_done
