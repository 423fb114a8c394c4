# What F4 tells the user: a run that went out says so and goes by itself; a
# job command finishing after it has every byte is shown as handed over and
# the keys typed meanwhile are used up there; a failed command shows its
# destination, exit status and last message; a missing device its path and
# how to choose another.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
# 12 labels, 3 across, one line of width 5.
label small.lbl '\014\000\001\003\005\000\000\000\000\000\000\000' 'ABCDE'
"$TT_BUILD/kestrova-print" -o small.prn small.lbl || { echo "FAIL: kestrova-print"; exit 1; }
printf '%s\n' 'cat > /dev/null' 'echo "lp: first line" >&2' \
  'printf "lp: Destination \"labels\" is not\033[1m accepting jobs.\n" >&2' 'exit 1' > reject.sh

# start DESTINATION: the program with that printer, on Define Label with small.lbl.
start() {
  tt_start "KESTROVA_PRINTER='$1' '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_load_label 12
}

# A file: the count and the destination, gone again without a key.
start "$TT_DIR/out.prn"
tt_keys F4
tt_wait_for "12 labels sent to $TT_DIR/out.prn."
tt_wait_gone "12 labels sent to"
tt_wait_for "Define Labels"
cmp -s out.prn small.prn || { echo "FAIL: the file did not get the job's bytes"; TT_FAILED=1; }

# A command that takes its time once it has every byte: the window says the
# job is finishing, and the Esc typed then is used up there, not by the screen
# (an Esc left over would end Define Label before the F3 below).
start "|sleep 3; cat > slow.out"
tt_keys F4
tt_wait_for "Job handed over; it is finishing."
tt_not_shows "Hit ESC to abort" || { echo "FAIL: the finishing window still offers Esc"; TT_FAILED=1; }
tt_keys Escape
tt_wait_for "12 labels sent to |sleep 3; cat > slow.out."
tt_wait_gone "12 labels sent to"
tt_keys F3
tt_wait_for " Save Configuration "
cmp -s slow.out small.prn || { echo "FAIL: the slow command did not get the job's bytes"; TT_FAILED=1; }

# A command that fails: its destination, status and last line of standard
# error, the escape byte in it shown as "?".
start "|sh reject.sh"
tt_keys F4
tt_wait_for " Print command failed.  Press ESC. "
tt_wait_for " Command: |sh reject.sh "
tt_wait_for " Exit status 1. Its last message: "
tt_wait_for ' lp: Destination "labels" is not?[1m accepting jobs. '
tt_keys Escape
tt_wait_gone "Print command failed."
tt_wait_for "Define Labels"

# A device that is not there: its path and the variable that chooses another.
start "/dev/kestrova-no-such-lp"
tt_keys F4
tt_wait_for " No such printer.  Press ESC. "
tt_wait_for " Printer device: /dev/kestrova-no-such-lp "
tt_wait_for " Set KESTROVA_PRINTER to choose one: a device, a file or |command. "
tt_keys Escape
tt_wait_gone "No such printer."
tt_wait_for "Define Labels"
tt_done
