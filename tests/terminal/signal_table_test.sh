# Every signal whose default action ends the program ends it with that
# signal's status (128 + n) and the terminal as it was found; a signal that
# was ignored when the program started (nohup) stays ignored; and a signal
# that ends the program in a print run kills the job with its process group,
# so the half-sent job never prints.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

for sig in HUP QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 ALRM TERM STKFLT XCPU VTALRM PROF IO PWR SYS RTMIN RTMAX; do
  tt_start "ulimit -c 0; '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01." || continue
  kill -"$sig" "$(tt_pid)"
  tt_expect_exit $((128 + $(kill -l "$sig"))) || echo "  (SIG$sig)"
  tt_expect_terminal_restored
done

# Ignored at start: the program goes on, and still ends by keys.
tt_start "trap '' HUP USR1 QUIT; '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
for sig in HUP USR1 QUIT; do kill -"$sig" "$(tt_pid)"; done
tt_keys Down
tt_wait_for "Use ↑↓ keys to select item."
tt_keys E
tt_expect_exit 0

# In a print run: the job (which writes its process group to job.pid and
# would move its part into place once all of it came) is killed with the program.
cd "$TT_DIR" || exit 1
print_run_files DEFAULT.PRN
export KESTROVA_PRINTER='|echo $$ > job.pid; while :; do head -c 32768 > chunk; [ -s chunk ] || break; cat chunk >> job.part; sleep 0.2; done; mv job.part job.prn'
group_gone() { ! kill -0 -- "-$(cat job.pid)" 2>/dev/null; }
for sig in QUIT USR1; do
  rm -f job.pid job.part job.prn
  tt_start "ulimit -c 0; '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_load_label 40
  tt_keys F4
  tt_wait_for "Printing label #   1. Hit ESC to abort."
  kill -"$sig" "$(tt_pid)"
  tt_expect_exit $((128 + $(kill -l "$sig")))
  tt_expect_terminal_restored
  tt_poll group_gone || { echo "FAIL: SIG$sig in a print run left the job running"; TT_FAILED=1; }
  [ ! -f job.prn ] || { echo "FAIL: SIG$sig in a print run: the half-sent job printed"; TT_FAILED=1; }
done
tt_done
