# A print run on the real terminal, through a driver that calls PrintLabels on
# F4, to a job command that takes the bytes slowly: the progress window shows
# the row being sent while it is sent, Esc stops the run after the row it was
# typed in, and an Esc typed during the last row is used up by the run.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
print_run_files codes.prn   # a row of labels is about 260 KB

# Takes 32 KB every 0.2 s: a row takes over a second to go out.
export KESTROVA_PRINTER='|while :; do head -c 32768 > chunk; [ -s chunk ] || break; cat chunk >> job.prn; sleep 0.2; done'
received() { stat -c %s job.prn 2>/dev/null || echo 0; }

# A run of five slow rows takes several seconds: waits up to 30 s for the text.
wait_long() {
  local i
  for i in $(seq 1 600); do
    tt_screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "FAIL: timed out waiting for: $1"; tt_screen; TT_FAILED=1
}

# expect_after_run RUNS KEYS: after RUNS runs the driver has read KEYS.
expect_after_run() {
  tt_wait_for "Runs: $1." || return
  if ! tt_screen | grep -qxF "  Keys since the last run:$2"; then
    echo "FAIL: after run $1 the keys read were not \"$2\":"; tt_screen | sed -n 5p; TT_FAILED=1
  fi
}

tt_start "'$TT_BUILD/print_driver' five-rows.lbl codes.prn"
tt_wait_for "Runs: 0."

# The window shows each row's first label while that row goes out.
tt_keys F4
tt_wait_for "Printing label #   1. Hit ESC to abort."
[ "$(received)" -lt $((row / 2)) ] || { echo "FAIL: label 1 shown only when row 1 was nearly sent ($(received) of $row bytes)"; TT_FAILED=1; }
tt_wait_for "Printing label #   9. Hit ESC to abort."
[ "$(received)" -lt $((row + row / 2)) ] || { echo "FAIL: label 9 shown late ($(received) bytes, rows of $row)"; TT_FAILED=1; }
wait_long "Runs: 1."
expect_after_run 1 ""
cmp -s job.prn all.prn || { echo "FAIL: the whole run sent $(received) bytes, not the $(stat -c %s all.prn) of the job"; TT_FAILED=1; }

# Esc during row 1 of 5: row 1 is finished and nothing more is sent.
rm -f job.prn
tt_keys F4
tt_wait_for "Printing label #   1. Hit ESC to abort."
tt_keys Escape
wait_long "Runs: 2."
expect_after_run 2 ""
cmp -s job.prn row.prn || { echo "FAIL: Esc in row 1 let $(received) bytes out, not one row of $row"; TT_FAILED=1; }
tt_keys F10
tt_expect_exit 0

# Esc during the only row: the run uses it up, the next screen sees only x.
rm -f job.prn
tt_start "'$TT_BUILD/print_driver' one-row.lbl codes.prn"
tt_wait_for "Runs: 0."
tt_keys F4
tt_wait_for "Printing label #   1. Hit ESC to abort."
tt_keys Escape
wait_long "Runs: 1."
tt_keys x
tt_wait_for "Keys since the last run: 2D78"
expect_after_run 1 " 2D78"
cmp -s job.prn row.prn || { echo "FAIL: the one row sent $(received) bytes, not $row"; TT_FAILED=1; }
tt_keys F10
tt_expect_exit 0
tt_done
