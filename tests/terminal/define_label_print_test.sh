# Printing with F4 from the Define Label screen, through the real program, to a
# job command that takes the bytes slowly: the progress window shows the row
# being sent while it is sent, Esc stops the run after the row it was typed in,
# and an Esc typed during the only row is used up by the run instead of leaving
# the screen.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
print_run_files DEFAULT.PRN   # a row of labels is about 260 KB

# Takes 32 KB every 0.2 s: a row takes over a second to go out. The job's file
# is renamed into place when the job ends, so a finished run is seen whole.
export KESTROVA_PRINTER='|while :; do head -c 32768 > chunk; [ -s chunk ] || break; cat chunk >> job.part; sleep 0.2; done; mv job.part job.prn'
received() { stat -c %s job.part 2>/dev/null || echo 0; }
job_done() { [ -f job.prn ]; }
expect_job() {
  tt_poll job_done || { echo "FAIL: the print job did not end"; TT_FAILED=1; return; }
  cmp -s job.prn "$1" || { echo "FAIL: $2: $(stat -c %s job.prn) bytes, not $(stat -c %s "$1")"; TT_FAILED=1; }
  rm -f job.prn
}

# load NAME DOWNS: F2, the highlight moved DOWNS times from the first file, Enter.
load() {
  tt_keys F2
  tt_wait_for " $TT_DIR/*.LBL "
  local i
  for i in $(seq 1 "$2"); do tt_keys Down; done
  tt_keys Enter
  tt_wait_gone " $TT_DIR/*.LBL "
}

TT_TIMEOUT=30
tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
load five-rows 0
tt_wait_for "Number of labels     : 40 "

# The window shows each row's first label while that row goes out.
tt_keys F4
tt_wait_for "Printing label #   1. Hit ESC to abort."
[ "$(received)" -lt $((row / 2)) ] || { echo "FAIL: label 1 shown only when row 1 was nearly sent ($(received) of $row bytes)"; TT_FAILED=1; }
tt_wait_for "Printing label #   9. Hit ESC to abort."
[ "$(received)" -lt $((row + row / 2)) ] || { echo "FAIL: label 9 shown late ($(received) bytes, rows of $row)"; TT_FAILED=1; }
tt_wait_gone "Printing label #"
expect_job all.prn "the whole run"
# Keys typed while the job finishes are used up: the next waits until it has.
tt_wait_gone "handed over"

# Esc during row 1 of 5: row 1 is finished, nothing more is sent, and the
# screen stays.
tt_keys F4
tt_wait_for "Printing label #   1. Hit ESC to abort."
tt_keys Escape
tt_wait_gone "Printing label #"
expect_job row.prn "Esc in row 1"
tt_wait_for "Define Labels"

# Esc during the only row: the run uses it up; had it been left over, it would
# have ended the Define Label screen before the F3 below.
load one-row 1
tt_wait_for "Number of labels     : 8  "
tt_keys F4
tt_wait_for "Printing label #   1. Hit ESC to abort."
tt_keys Escape
tt_wait_gone "Printing label #"
expect_job row.prn "Esc in the only row"
tt_wait_gone "handed over"
tt_keys F3
tt_wait_for " Save Configuration "
tt_wait_for "Define Labels"
tt_done
