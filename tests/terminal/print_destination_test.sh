# Printer destinations the program must not trust blindly: a file is opened
# for each print run, so one moved or removed since is not printed into
# unseen; "|" with no command is no printer; a job command slow to start
# reading still prints; one that never reads a job larger than its pipe has
# failed (after the 10 s time-out) and is killed with its group.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
label small.lbl '\001\000\001\001\005\000\000\000\001\000\000\000' 'hello'
"$TT_BUILD/kestrova-print" -o small.out small.lbl || { echo "FAIL: kestrova-print"; exit 1; }
TT_TIMEOUT=30

# Starts the program with KESTROVA_PRINTER set to $1 and loads small.lbl.
start() {
  export KESTROVA_PRINTER=$1
  tt_start "'$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_load_label 1
}
end_by_keys() {
  tt_keys Escape
  tt_wait_for "Use ↑↓ keys to select item."
  tt_keys E
  tt_expect_exit 0
}
same() { cmp -s "$1" "$2"; }
# expect_file FILE WHAT: FILE holds one print of small.lbl.
expect_file() { tt_poll same "$1" small.out || { echo "FAIL: $2: $1 is not one print"; TT_FAILED=1; }; }

start out.prn
tt_keys F4
expect_file out.prn "the first print"
mv out.prn moved.prn
tt_keys F4
expect_file out.prn "a print after the file was moved"
same moved.prn small.out || { echo "FAIL: a print after the file was moved went into the moved file"; TT_FAILED=1; }
rm out.prn
tt_keys F4
expect_file out.prn "a print after the file was removed"
end_by_keys

for empty in '|' '|  '; do
  start "$empty"
  tt_keys F4
  tt_wait_for 'No such printer: KESTROVA_PRINTER has no command after "|".'
  tt_keys Escape
  tt_wait_gone "No such printer"
  end_by_keys
done

# A command that begins to read only after the 10 s time-out: its input was
# closed at once and it is left to finish, so the job prints whole.
start '|sleep 12; cat > late.part; mv late.part late.prn'
tt_keys F4
expect_file late.prn "a command slow to start reading"
tt_not_shows "Printer not ready." || { echo "FAIL: a command slow to start reading failed"; TT_FAILED=1; }
end_by_keys

# The job writes its process group to job.pid. With codes of 10 bytes at
# every cell (DEFAULT.PRN, loaded at start) the label prints about 1.3 MB, far
# more than a pipe holds.
group_gone() { ! kill -0 -- "-$(cat job.pid)" 2>/dev/null; }
rm -f job.pid small.lbl
busy_label big.lbl '\050\000\015\010\043\000\000\000\001\000\000\000'
for _ in $(seq 1 15); do printf '\012\033ABCDEFGHI'; done > DEFAULT.PRN
export KESTROVA_PRINTER='|echo $$ > job.pid; sleep 30; cat > got'
tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 40
tt_keys F4
tt_wait_for "Printer not ready."
tt_poll group_gone || { echo "FAIL: the command that never read was left running"; TT_FAILED=1; kill -9 -- "-$(cat job.pid)"; }
[ ! -f got ] || { echo "FAIL: the command that never read printed"; TT_FAILED=1; }
tt_keys Escape
tt_wait_gone "Printer not ready."
end_by_keys
tt_done
