# SIGTERM and SIGHUP in the main menu, Define Label, Printer Setup and the help window end
# the program at once by the signal, with the terminal modes as they were
# before it started.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/survival_lib.sh"

for screen in menu label setup help; do
  for sig in TERM HUP; do
    sv_start "$screen"
    kill -"$sig" "$SV_PID"
    sv_expect_end $((128 + $(kill -l "$sig"))) "SIG$sig in $screen"
  done
done
tt_done
