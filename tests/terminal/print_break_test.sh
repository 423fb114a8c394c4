# Ctrl-Break (SIGINT) in a print run stops the run after the row it came in,
# as Esc does, and is used up there: the error box met afterwards takes its
# Esc and the program goes on, rather than end by a break left for later.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
print_run_files DEFAULT.PRN   # a row of labels is about 260 KB
head -c 100 one-row.lbl > bad.lbl   # too short to load: an error box

# Takes 32 KB every 0.2 s: a row takes over a second to go out. The job's file
# is renamed into place when the job ends.
export KESTROVA_PRINTER='|while :; do head -c 32768 > chunk; [ -s chunk ] || break; cat chunk >> job.part; sleep 0.2; done; mv job.part job.prn'
TT_TIMEOUT=30

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys F2
tt_wait_for " $TT_DIR/*.LBL "
tt_keys Down Enter
tt_wait_for "Number of labels     : 40 "
tt_keys F4
tt_wait_for "Printing label #   1. Hit ESC to abort."
kill -INT "$(tt_pid)"
tt_wait_gone "Printing label #"
tt_poll test -f job.prn || { echo "FAIL: the print job did not end"; TT_FAILED=1; }
cmp -s job.prn row.prn || { echo "FAIL: Ctrl-Break in row 1 let $(stat -c %s job.prn 2>/dev/null) bytes out, not one row of $row"; TT_FAILED=1; }

# A file that cannot be loaded: its error box, then the screen goes on.
tt_keys F2
tt_wait_for " $TT_DIR/*.LBL "
tt_keys Enter
tt_wait_for "Error loading"
tt_keys Escape
tt_wait_gone "Error loading"
tt_wait_for "Define Labels"
tt_keys Escape
tt_wait_for "Use ↑↓ keys to select item."
tt_keys E
tt_expect_exit 0
tt_expect_terminal_restored
tt_done
