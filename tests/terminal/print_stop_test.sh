# Stops with SIGTSTP: in the middle of a print run, for longer than the
# printer's 10 s time-out, the run goes on after fg (the time stopped is not
# the printer's silence) and sends exactly the bytes of the job; in a help
# window the screen comes back whole. The terminal is in line mode while the
# program is stopped and has its modes as found after the program ends.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
print_run_files DEFAULT.PRN   # a row of labels is about 260 KB

# Takes 32 KB every 0.2 s: the five rows take several seconds to go out. The
# job's file is renamed into place when the job ends.
export KESTROVA_PRINTER='|while :; do head -c 32768 > chunk; [ -s chunk ] || break; cat chunk >> job.part; sleep 0.2; done; mv job.part job.prn'
TT_TIMEOUT=30

tty_modes() { stty -g -F "$(tmux display -p -t =t: '#{pane_tty}')"; }

# Starts the program from an interactive dash (which leaves the terminal's
# modes alone when a job stops) and keeps the modes it found.
start() {
  tt_new_server
  tmux -f /dev/null new-session -d -s t -x 80 -y 25 "cd '$TT_DIR' && PS1='PROMPT\$ ' dash -i"
  tmux set-option -t =t: status off >/dev/null
  tt_wait_for "PROMPT"
  tty_modes > modes.before
  tt_keys "clear; '$TT_BUILD/kestrova'" Enter
  tt_wait_for "Use ↑↓ keys to select item."
}

# Stops the program and checks the terminal is in line mode meanwhile.
stop() {
  kill -TSTP "$(tt_pid)"
  tt_wait_for "Stopped"
  stty -a -F "$(tmux display -p -t =t: '#{pane_tty}')" > suspended
  tt_expect_line_mode suspended "while stopped $1"
}

# Leaves with Esc and E; the exit status and the modes are the shell's. The
# Esc must be taken (what it closes, $2, gone) before E, or the two read as Alt-E.
end_by_keys() {
  tt_keys Escape
  tt_wait_gone "$2"
  tt_wait_for "Use ↑↓ keys to select item."
  tt_keys E
  tt_wait_for "RC=0"
  [ "$(tty_modes)" = "$(cat modes.before)" ] || { echo "FAIL: terminal modes not as found after $1"; TT_FAILED=1; }
}

start
tt_load_label 40
tt_keys F4
tt_wait_for "Printing label #   1. Hit ESC to abort."
stop "in a print run"
# Stopped longer than the time-out on purpose: there is nothing to poll for.
sleep 11
tt_keys "fg; echo RC=\$?" Enter
# Taken back and redrawn while the run goes on, which ends without an error.
tt_wait_for "Printing label #"
tt_wait_for "Define Labels"
tt_poll test -f job.prn || { echo "FAIL: the print job did not end"; TT_FAILED=1; }
cmp -s job.prn all.prn || { echo "FAIL: after the stop the job has $(stat -c %s job.prn 2>/dev/null) bytes, not the $(stat -c %s all.prn) of the run"; TT_FAILED=1; }
tt_wait_gone "Printing label #"
if tt_shows " ERROR "; then echo "FAIL: the stop failed the print run:"; tt_screen; TT_FAILED=1; fi
# Keys typed while the job finishes are used up: Esc waits until it has.
tt_wait_gone "handed over"
end_by_keys "a stop in a print run" "Define Labels"

# In a help window: after fg the screen is the one before the stop, whole.
start
tt_keys F1
tt_wait_for "Define Label is where you describe"
tt_screen > before.txt
stop "in a help window"
tt_keys "fg; echo RC=\$?" Enter
if ! tt_poll tt_screen_is "$(cat before.txt)"; then
  echo "FAIL: the help window did not come back whole:"; diff before.txt <(tt_screen); TT_FAILED=1
fi
end_by_keys "a stop in a help window" "Define Label is where you describe"
tt_done
