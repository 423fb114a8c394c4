# SIGTSTP gives the terminal back to the shell; fg takes it again and redraws.
source "$(dirname "$0")/lib.sh"

tt_new_server
tmux -f /dev/null new-session -d -s t -x 80 -y 25 "bash --norc --noprofile -i"
tmux set-option -t t status off >/dev/null
tt_keys "PS1='PROMPT\$ '; '$TT_BUILD/kestrova'" Enter
tt_wait_for "Version 5.01."
kill -TSTP "$(pgrep -P "$(tmux display -p -t t '#{pane_pid}')" -x kestrova)"
tt_wait_for "Stopped"
tt_keys "stty -a | grep -o ' icanon' ; fg" Enter
tt_wait_for "Version 5.01."
tt_wait_for "Use ↑↓ keys to select item."
tt_keys E
tt_wait_for "icanon"
tt_done
