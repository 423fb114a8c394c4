# kestrova-print where its inputs meet trouble: an output that is one of its
# own inputs is refused before anything is written; a list that changes
# between its two readings stops the run; inputs that never end are refused
# in bounded time and memory; a list with no records prints nothing.
source "$(dirname "$0")/tool_lib.sh"

# Count 2, height 1, width 5: "Lot" and field 1.
label lot.lbl '\002\000\001\001\005\000\000\000\000\000\000\000' 'Lot\001 '
zeros 165 > codes.prn
zeros 165 > default.prn
printf 'a\nb\n' > list.csv
ln -s lot.lbl link.lbl
ln lot.lbl hard.lbl
ln -s default.prn printer.out

# Every file with its checksum: an output refused must leave all of them.
snapshot() { find . -maxdepth 1 -type f ! -name err.txt -exec md5sum {} + | sort; }

# Output onto its own input: WHAT@COMMAND (run by bash, $bin the tool)@the
# input named. The check comes before any output is opened, so nothing changes.
same_file_cases=(
  "-o the label file@\"\$bin\" -o lot.lbl lot.lbl@label file lot.lbl"
  "-o a symbolic link to it@\"\$bin\" -o link.lbl lot.lbl@label file lot.lbl"
  "-o a hard link to it@\"\$bin\" -o hard.lbl lot.lbl@label file lot.lbl"
  "-o the printer file@\"\$bin\" -o codes.prn lot.lbl codes.prn@printer definition codes.prn"
  "-o the default.prn found@\"\$bin\" -o printer.out lot.lbl@printer definition default.prn"
  "-o the list@\"\$bin\" -o list.csv --merge list.csv lot.lbl@list list.csv"
  "KESTROVA_PRINTER the list@KESTROVA_PRINTER=\$PWD/list.csv \"\$bin\" --merge list.csv lot.lbl@list list.csv"
  "KESTROVA_PRINTER the label file@KESTROVA_PRINTER=link.lbl \"\$bin\" lot.lbl codes.prn@label file lot.lbl"
  "-o - appended to the label file@\"\$bin\" -o - lot.lbl codes.prn >> lot.lbl@label file lot.lbl"
  "--preview appended to the list@\"\$bin\" --preview --merge list.csv lot.lbl >> list.csv@list list.csv"
)
for case in "${same_file_cases[@]}"; do
  IFS='@' read -r what command input <<< "$case"
  before=$(snapshot)
  bin=$bin timeout 10 bash -c "$command" 2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "$what: exit code $rc"
  [ "$(wc -l < err.txt)" = 1 ] && grep -qF "it is also the $input" err.txt ||
    { fail "$what: message"; cat err.txt; }
  [ "$(snapshot)" = "$before" ] || fail "$what: a file changed"
done
# Another file of the same content is no input.
"$bin" -o expected.prn lot.lbl codes.prn
cp lot.lbl copy.lbl
"$bin" -o copy.lbl lot.lbl codes.prn && cmp -s copy.lbl expected.prn ||
  fail "an output with an input's content was refused"

# The list changed between its two readings. The list holds 60000 records of
# "x" (2 bytes each); each label is 171 bytes, so the job's pipe is full long
# before the second reading reaches its second 64 KB: the job command changes
# the list before it takes a byte, and the change lies ahead of that reading.
# WHAT@the change@the message, with the line of the first record that
# differs. Nothing is printed: the job is killed.
label wide.lbl '\001\000\001\001\106\000\143\000\000\000\000\000' '\001'
changed_list_cases=(
  "cut short@truncate -s 1000 big.csv@line 32768: the list changed while printing"
  "a byte made invalid@printf '\\377' | dd of=big.csv bs=1 seek=100000 conv=notrunc status=none@line 50001: the list changed while printing: text that is not UTF-8"
  "a record added@printf 'y\\n' >> big.csv@line 60001: the list changed while printing: more records than before"
  "a value changed@printf 'z' | dd of=big.csv bs=1 seek=100000 conv=notrunc status=none@line 50001: the list changed while printing"
)
for case in "${changed_list_cases[@]}"; do
  IFS='@' read -r what change message <<< "$case"
  yes x | head -n 60000 > big.csv
  rm -f job.prn printed
  KESTROVA_PRINTER="|$change; cat > job.prn && touch printed" timeout 60 "$bin" --merge big.csv wide.lbl \
    2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "list $what: exit code $rc"
  [ "$(wc -l < err.txt)" = 1 ] && grep -qF "big.csv: $message" err.txt ||
    { fail "list $what: message"; cat err.txt; }
  [ ! -e printed ] || fail "list $what: the job was not killed"
done
# Into a file, the run stops at the first record that changed, with its line,
# and the old output stays whole: the run went to a temporary file beside it,
# removed. The tool stops itself between the readings (a test hook) while
# the third record changes.
printf 'a\nb\nc\nd\n' > middle.csv
echo old > out.prn
KESTROVA_TEST_STOP_BETWEEN_READINGS=1 "$bin" -o out.prn --merge middle.csv lot.lbl 2> err.txt &
tool=$!
stopped() { [ "$(sed 's/.*) //' "/proc/$tool/stat" 2> /dev/null | cut -c1)" = T ]; }
for _ in $(seq 1 200); do stopped && break; sleep 0.05; done
stopped || fail "the tool did not stop between the readings"
printf 'X' | dd of=middle.csv bs=1 seek=4 conv=notrunc status=none
kill -CONT "$tool"
wait "$tool"; rc=$?
[ "$rc" = 1 ] || fail "a list changed in its middle: exit code $rc"
[ "$(wc -l < err.txt)" = 1 ] && grep -qxF "kestrova-print: middle.csv: line 3: the list changed while printing" err.txt ||
  { fail "a list changed in its middle: message"; cat err.txt; }
[ "$(cat out.prn)" = old ] || fail "a list changed in its middle: the old output is not whole"
[ -z "$(find . -name '.out.prn.*')" ] || fail "a list changed in its middle: a temporary file was left"
# Unchanged, the same run prints every label.
yes x | head -n 60000 > big.csv
KESTROVA_PRINTER="|cat > job.prn && touch printed" "$bin" --merge big.csv wide.lbl; rc=$?
[ "$rc" = 0 ] && [ -e printed ] && [ "$(stat -c %s job.prn)" = $((60000 * 171)) ] ||
  fail "an unchanged list (exit $rc)"

# Inputs that never end: refused within 10 s and 100 MB, with their one line.
# WHAT@COMMAND (run by bash)@the message.
mkfifo fifo.csv
truncate -s 200M long.csv                  # one field of NUL bytes, no line break
{ printf '"'; yes '' | head -n 100000; printf '"\n'; } > lines.csv
head -c 1000000 /dev/zero | tr '\0' , > commas.csv
{ printf 'a\n'; head -c 65536 /dev/zero | tr '\0' x; printf '\n'; } > bound.csv
{ printf 'a\n'; head -c 65537 /dev/zero | tr '\0' x; printf '\n'; } > beyond.csv
not_a_file="the list must be a file that can be read twice, not a pipe or a device"
endless_cases=(
  "/dev/zero@\"\$bin\" -o out.prn --merge /dev/zero lot.lbl@cannot read /dev/zero: $not_a_file"
  "a FIFO with no writer@\"\$bin\" -o out.prn --merge fifo.csv lot.lbl@cannot read fifo.csv: $not_a_file"
  "a pipe that never ends@yes | \"\$bin\" -o out.prn --merge /dev/stdin lot.lbl@cannot read /dev/stdin: $not_a_file"
  "200 MB in one field@\"\$bin\" -o out.prn --merge long.csv lot.lbl@long.csv: line 1: a field longer than 64 KB"
  "a quoted field of line breaks@\"\$bin\" -o out.prn --merge lines.csv lot.lbl@lines.csv: line 65538: a field longer than 64 KB"
  "a field one byte too long@\"\$bin\" -o out.prn --merge beyond.csv lot.lbl@beyond.csv: line 2: a field longer than 64 KB"
  "a million fields@\"\$bin\" -o out.prn --merge commas.csv lot.lbl@commas.csv: line 1: more than 9 fields"
)
for case in "${endless_cases[@]}"; do
  IFS='@' read -r what command message <<< "$case"
  rm -f out.prn
  bin=$bin timeout 10 bash -c "ulimit -v 100000; $command" 2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "$what: exit code $rc"
  [ "$(wc -l < err.txt)" = 1 ] && grep -qF "kestrova-print: $message" err.txt ||
    { fail "$what: message"; cat err.txt; }
  [ ! -e out.prn ] || fail "$what: something was printed"
done
# A field of exactly 64 KB is taken, cut to its room.
"$bin" -o out.prn --merge bound.csv lot.lbl && [ "$(cat out.prn)" = "$(printf 'Lota \r\nLotxx\r\n')" ] ||
  fail "a field of 64 KB"

# A list with no records prints nothing, not a blank label or page: said on
# standard error, exit 1, the output file as it was and no job started.
# WHAT@COMMAND (run by bash)@the list as named.
: > none.csv
echo name > header.csv
empty_list_cases=(
  "an empty file to -o@\"\$bin\" -o out.prn --merge none.csv lot.lbl@none.csv"
  "a header alone to -o@\"\$bin\" -o out.prn --merge header.csv --header lot.lbl@header.csv"
  "an empty file as pages@\"\$bin\" --stock letter-30 -o out.prn --pages pdf --merge none.csv lot.lbl@none.csv"
  "empty standard input@\"\$bin\" -o out.prn --merge - lot.lbl < /dev/null@standard input"
  "an empty file to the printer@KESTROVA_PRINTER='|touch job' \"\$bin\" --merge none.csv lot.lbl@none.csv"
  "an empty file previewed@\"\$bin\" --preview --merge none.csv lot.lbl > out.prn@none.csv"
)
for case in "${empty_list_cases[@]}"; do
  IFS='@' read -r what command name <<< "$case"
  echo old > out.prn
  rm -f job
  bin=$bin timeout 10 bash -c "$command" 2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "$what: exit code $rc"
  [ "$(cat err.txt)" = "kestrova-print: $name: no records; nothing printed" ] ||
    { fail "$what: message"; cat err.txt; }
  [ "$(cat out.prn)" = old ] || [ "${command#*--preview}" != "$command" ] || fail "$what: the output changed"
  [ ! -e job ] || fail "$what: a print job was started"
done

# Pages of no labels are refused the same way: never one blank sheet.
echo old > out.pdf
"$bin" --count 0 -o out.pdf lot.lbl 2> err.txt; rc=$?
[ "$rc" = 1 ] || fail "pages of no labels: exit code $rc"
[ "$(cat err.txt)" = "kestrova-print: lot.lbl: no labels (the number of labels is 0); nothing printed" ] ||
  { fail "pages of no labels: message"; cat err.txt; }
[ "$(cat out.pdf)" = old ] || fail "pages of no labels: the output changed"

exit $failed
