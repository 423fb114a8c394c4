# kestrova-print --follow: labels on demand from a FIFO. Each record's label
# reaches the destination before the next record is written; a bad record is
# skipped and reported with its line, and the run ends with exit code 1;
# labels side by side fill a row from the records that have arrived; a
# signal ends the run after the label being printed, never in its middle.
source "$(dirname "$0")/tool_lib.sh"
tool=
trap '[ -n "$tool" ] && kill "$tool" 2> /dev/null; rm -rf "$work"' EXIT

# wait_for TEXT FILE: until FILE holds TEXT, at most 10 s.
wait_for() {
  for _ in $(seq 1 200); do grep -q -- "$1" "$2" 2> /dev/null && return 0; sleep 0.05; done
  return 1
}

# One across, width 12: "Name:" and field 1, then field 2 and the number.
label name.lbl '\003\000\002\001\014\000\000\001\001\000\000\000' 'Name:\001      ' '\002    #\016   '

# Into a file, record by record; the third record has ten fields.
mkfifo list.fifo
"$bin" -o out.prn --merge list.fifo --follow name.lbl 2> err.txt &
tool=$!
exec 3> list.fifo
records=("Ann,Oslo" "Bo,Bergen" "1,2,3,4,5,6,7,8,9,10" "Cy,Molde")
for record in "${records[@]}"; do
  printf '%s\n' "$record" >&3
  case $record in
    1,*) wait_for "line 3: more than 9 fields" err.txt || fail "bad record not reported" ;;
    *) wait_for "Name:${record%%,*}" out.prn || fail "label of $record did not appear before the next record" ;;
  esac
done
exec 3>&-
wait "$tool"; rc=$?
tool=
[ "$rc" = 1 ] || fail "a run with a refused record gave exit $rc"
printf 'Name:Ann    \r\nOslo #1     \r\nName:Bo     \r\nBerge#2     \r\nName:Cy     \r\nMolde#3     \r\n' > want.prn
cmp -s out.prn want.prn || { fail "followed labels"; cat -A out.prn; }
# The refusal, and "Bergen" cut to its room.
[ "$(wc -l < err.txt)" = 2 ] && grep -q "list.fifo: line 3: more than 9 fields in a record; record skipped" err.txt &&
  grep -qx "kestrova-print: 1 value was cut to fit its field, on line 2 (field 2)" err.txt ||
  { fail "refusal message"; cat err.txt; }

# A job per record through a print command; a good run ends with exit code 0.
printf 'Ann,Oslo\nBo,Bergen\n' | KESTROVA_PRINTER="|cat >> jobs.txt; echo end-of-job >> jobs.txt" \
  "$bin" --merge - --follow name.lbl; rc=$?
[ "$rc" = 0 ] || fail "followed print command gave exit $rc"
[ "$(grep -c end-of-job jobs.txt)" = 2 ] && [ "$(sed -n 3p jobs.txt)" = end-of-job ] ||
  { fail "not one job per record"; cat jobs.txt; }

# Two across: records that have arrived together fill a row (one job per
# row); before the tool waits for more, the row goes out as far as it is filled.
label two.lbl '\003\000\002\002\014\000\000\001\001\000\000\000' 'Name:\001      ' '\002    #\016     '
mkfifo two.fifo
KESTROVA_PRINTER="|cat >> two.txt; echo end-of-job >> two.txt" "$bin" --merge two.fifo --follow two.lbl &
tool=$!
exec 3> two.fifo
# coreutils' printf writes the three lines at once (the shell's writes a line at a time).
env printf 'Ann,Oslo\nBo,Bergen\nCy,Molde\n' >&3
wait_for "Name:Cy" two.txt || fail "the records that arrived together were not printed"
printf 'Di,Hamar\n' >&3
wait_for "Name:Di" two.txt || fail "the record that came later was not printed"
exec 3>&-
wait "$tool"; rc=$?
tool=
[ "$rc" = 0 ] || fail "followed rows gave exit $rc"
printf '%s\r\n' 'Name:Ann    Name:Bo     ' 'Oslo #1     Berge#2     ' > want.txt
echo end-of-job >> want.txt
printf '%s\r\n' 'Name:Cy     ' 'Molde#3     ' >> want.txt
echo end-of-job >> want.txt
printf '%s\r\n' 'Name:Di     ' 'Hamar#4     ' >> want.txt
echo end-of-job >> want.txt
cmp -s two.txt want.txt || { fail "rows of followed labels"; diff <(cat -A want.txt) <(cat -A two.txt); }
"$bin" --help | grep -A1 -e '--follow' | grep -q "one job per row" || fail "--help's --follow does not say one job per row"

# SIGINT while a label's job runs: the job is finished, not killed, then the
# tool ends by the signal without printing the records after it. (A shell
# starts background commands with SIGINT ignored: env puts it back.)
mkfifo slow.fifo
KESTROVA_PRINTER="|cat >> slow.txt; touch started; sleep 1; echo end-of-job >> slow.txt" \
  env --default-signal=INT "$bin" --merge slow.fifo --follow name.lbl &
tool=$!
exec 3> slow.fifo
printf 'Ann,Oslo\n' >&3
for _ in $(seq 1 200); do [ -e started ] && break; sleep 0.05; done
[ -e started ] || fail "the slow job did not start"
kill -INT "$tool"
printf 'Bo,Bergen\n' >&3 2> /dev/null
exec 3>&- 2> /dev/null
wait "$tool"; rc=$?
tool=
[ "$rc" = 130 ] || fail "SIGINT gave exit $rc"
grep -q end-of-job slow.txt || { fail "the label's job was cut short by SIGINT"; cat slow.txt; }
! grep -q Bo slow.txt || fail "a record after SIGINT was printed"

# SIGTERM while waiting for input ends the run at once.
mkfifo idle.fifo
"$bin" -o idle.prn --merge idle.fifo --follow name.lbl &
tool=$!
exec 3> idle.fifo
printf 'Ann,Oslo\n' >&3
wait_for "Name:Ann" idle.prn || fail "label before SIGTERM"
kill -TERM "$tool"
wait "$tool"; rc=$?
tool=
exec 3>&-
[ "$rc" = 143 ] || fail "SIGTERM while waiting gave exit $rc"

"$bin" --follow name.lbl > /dev/null 2>&1; [ $? = 2 ] || fail "--follow without --merge"
exit $failed
