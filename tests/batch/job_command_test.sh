# kestrova-print to job commands that do not take the job, and signals that
# end the tool in the middle of a job: an empty command is no printer; a
# command that leaves part of the job unread has failed, and one that takes
# nothing of a job larger than its pipe is killed with its process group; one
# that begins to read only after the time-out prints all the same; every
# signal that ends the tool kills the job's group first, so a half-sent job
# never prints; a signal ignored when the tool started (nohup) stays ignored
# and the job prints whole.
set -u
TT_BUILD=$(cd "$1" && pwd)
bin=$TT_BUILD/kestrova-print
source "$(dirname "$0")/../terminal/label_files.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ulimit -c 0

# big.lbl prints about 1.3 MB, far more than a pipe holds; small.lbl a few bytes.
busy_label big.lbl '\050\000\015\010\043\000\000\000\001\000\000\000'
label small.lbl '\001\000\001\001\005\000\000\000\001\000\000\000' 'hello'
for n in $(seq 1 15); do printf '\012\033ABCDEFGHI'; done > codes.prn
"$bin" -o big.out big.lbl codes.prn && "$bin" -o small.out small.lbl codes.prn || { echo "FAIL: kestrova-print -o"; exit 1; }

# Polls for up to 10 s.
waitfor() { local i; for i in $(seq 1 200); do "$@" && return 0; sleep 0.05; done; return 1; }

# A command that begins to read after the tool's 10 s time-out: its input is
# closed at once and it is left to finish, so the job prints whole. Run
# beside the rest, and checked at the end.
KESTROVA_PRINTER='|sleep 12; cat > late.part; mv late.part late.got' "$bin" small.lbl codes.prn 2> late.err &
late=$!
group_gone() { ! kill -0 -- "-$(cat job.pid)" 2>/dev/null; }

# Commands that take nothing, or not all: exit 1 and the cause. The job
# writes its process group to job.pid, so the test sees it is gone.
while IFS='|' read -r _ command pattern; do
  rm -f job.pid got
  KESTROVA_PRINTER="|$command" "$bin" small.lbl codes.prn > /dev/null 2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "|$command: exit code $rc"
  grep -qF -- "$pattern" err.txt || { fail "|$command: message"; cat err.txt; }
  [ ! -f job.pid ] || waitfor group_gone || fail "|$command: the job's process group is still there"
done <<'EOF'
||No such printer: KESTROVA_PRINTER has no command after "|".
|   |No such printer: KESTROVA_PRINTER has no command after "|".
|exit 0|The printer output was closed early.
|exit 3|Print command failed.
EOF

# A command that takes nothing of a job its pipe cannot hold: not ready, and
# killed with its group before it could print.
rm -f job.pid got
KESTROVA_PRINTER='|echo $$ > job.pid; sleep 30; cat > got' "$bin" big.lbl codes.prn 2> err.txt; rc=$?
[ "$rc" = 1 ] && grep -qF "Printer not ready." err.txt || { fail "a command that never read: exit $rc"; cat err.txt; }
waitfor group_gone || fail "a command that never read: its process group is still there"
[ ! -f got ] || fail "the command that never read printed anyway"

# A command that reads the job late, but reads it all, has printed it.
KESTROVA_PRINTER='|sleep 1; cat > got' "$bin" small.lbl codes.prn 2> err.txt; rc=$?
[ "$rc" = 0 ] || { fail "a late reader: exit code $rc"; cat err.txt; }
cmp -s got small.out || fail "a late reader: the job differs"

# Each signal that ends the tool in the middle of a job: status 128 + n, and
# the job's group killed at once (it would print what it has once its sleep
# ended). Job control gives the tool the signals' default dispositions, which
# a background job of a script would not have for SIGINT and SIGQUIT.
set -m
for sig in QUIT INT TERM HUP USR1 USR2 ALRM XCPU VTALRM PROF SYS TRAP PWR; do
  rm -f job.pid got
  KESTROVA_PRINTER='|echo $$ > job.pid; sleep 30; cat > got' "$bin" big.lbl codes.prn 2> /dev/null &
  pid=$!
  waitfor test -s job.pid || fail "SIG$sig: the job did not start"
  kill -"$sig" "$pid"
  wait "$pid" 2> /dev/null; rc=$?
  [ "$rc" = $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit code $rc"
  waitfor group_gone || { fail "SIG$sig: the job's process group outlived the tool"; kill -9 -- "-$(cat job.pid)"; }
done

# Under nohup, SIGHUP stays ignored: the tool goes on and the job prints whole.
rm -f job.pid got
KESTROVA_PRINTER='|echo $$ > job.pid; sleep 2; cat > got' nohup "$bin" big.lbl codes.prn > /dev/null 2>&1 &
pid=$!
waitfor test -s job.pid || fail "nohup: the job did not start"
kill -HUP "$pid"
wait "$pid"; rc=$?
[ "$rc" = 0 ] || fail "nohup: SIGHUP ended the tool ($rc)"
cmp -s got big.out || fail "nohup: the job differs from the print"
set +m

wait "$late"; rc=$?
[ "$rc" = 0 ] || { fail "a command slow to start reading: exit $rc"; cat late.err; }
for _ in $(seq 1 300); do [ -f late.got ] && break; sleep 0.1; done
cmp -s late.got small.out || fail "a command slow to start reading did not print the job"

[ "$failed" = 0 ] && echo ok
exit "$failed"
