# Codes on pages, read back by a scanner (zbarimg): blocks marked User A as
# Code 128 of numbered asset tags, blocks marked User B as QR codes of merged
# addresses, EAN-13 with its check digit, a PDF page, and data refused with
# nothing written.
source "$(dirname "$0")/tool_lib.sh"
command -v zbarimg > /dev/null && command -v pdftoppm > /dev/null ||
  { echo "SKIP: zbar-tools or poppler-utils is not installed"; exit 77; }
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000

form() {
  local name=$1; shift
  { echo "label definition"; printf '%s\n' "$@"; } > "$name.txt"
  "$bin" --from-text "$name.txt" -o "$name.lbl" || fail "building $name.lbl"
}
# scan FILE...: the data of every code, each file's in turn.
scan() { for file in "$@"; do zbarimg --raw -q "$file" 2> /dev/null; done; }
blank30='                              '

# 100 asset tags: a prefix and the sequence number as Code 128, read back in order.
form tag "Number of labels: 100" "Height of labels: 4" "Width of labels: 30" "Space Between labels: 0" \
  "Start # for Sequence: 1" "Width of Sequence: -4" 'line 1: "Asset tag"' \
  'line 2: "AT-\N                       "' '  UserA 1-30' "line 3: \"$blank30\"" '  UserA 1-30'
"$bin" tag.lbl --pages png --dpi 300 -o tag.png || fail "asset tags"
got=$(scan $(seq -f 'tag-%g.png' 1 100) | tr '\n' ' ')
[ "$got" = "$(seq -f 'AT-%04g' 1 100 | tr '\n' ' ')" ] || fail "asset tags read back: $got"

# A block that starts with the number: the number prints in the attributes
# the cell before its marker left, yet it is the block's text.
form first "Number of labels: 5" "Height of labels: 3" "Width of labels: 30" "Space Between labels: 0" \
  "Start # for Sequence: 1" "Width of Sequence: -4" 'line 1: "Asset tag"' \
  'line 2: "\N                          "' '  UserA 1-30' "line 3: \"$blank30\"" '  UserA 1-30'
"$bin" first.lbl --pages png --dpi 300 -o first.png || fail "numbers first in their block"
got=$(scan $(seq -f 'first-%g.png' 1 5) | tr '\n' ' ')
[ "$got" = "$(seq -f '%04g' 1 5 | tr '\n' ' ')" ] || fail "numbers first in their block read back: $got"

# A merged address list as QR codes: every line of every record read back.
form address "Number of labels: 1" "Height of labels: 7" "Width of labels: 30" "Space Between labels: 0" \
  "line 1: \"\\1$blank30\"" '  UserB 1-30' "line 2: \"\\2$blank30\"" '  UserB 1-30' \
  "line 3: \"\\3$blank30\"" '  UserB 1-30' "line 4: \"\\4$blank30\"" '  UserB 1-30' \
  "line 5: \"$blank30\"" '  UserB 1-30' "line 6: \"$blank30\"" '  UserB 1-30'
list=$here/../../examples/addresses.csv
records=$(($(wc -l < "$list") - 1))
"$bin" address.lbl --merge "$list" --header -o address.png || fail "merged QR codes"
got=$(scan $(seq -f 'address-%g.png' 1 $records))
want=$(tail -n +2 "$list" | tr ',' '\n')
[ "$got" = "$want" ] || fail "addresses read back: $got"

# EAN-13 from 12 digits gains its check digit; the same label drawn into a
# PDF reads back from the page at 300 dpi.
form ean "Number of labels: 1" "Height of labels: 3" "Width of labels: 20" "Space Between labels: 0" \
  'line 1: "400638133393        "' '  UserA 1-20' 'line 2: "                    "' '  UserA 1-20'
"$bin" ean.lbl --user-a ean13 -o ean.png || fail "EAN-13"
[ "$(scan ean.png)" = 4006381333931 ] || fail "EAN-13 read back: $(scan ean.png)"
"$bin" ean.lbl --user-a ean13 -o ean.pdf || fail "EAN-13 PDF"
pdftoppm -r 300 -png ean.pdf page || fail "pdftoppm"
[ "$(scan page-1.png)" = 4006381333931 ] || fail "EAN-13 from the PDF: $(scan page-1.png)"

# Refused, never wrong: letters in an EAN-13, a wrong check digit, data too
# long for its block; status 1, the label and the block named, nothing written.
form letters "Number of labels: 2" "Height of labels: 2" "Width of labels: 20" "Space Between labels: 0" \
  'line 2: "  40063813339A      "' '  UserA 3-20'
form check "Number of labels: 1" "Height of labels: 1" "Width of labels: 20" 'line 1: "4006381333932       "' \
  '  UserA 1-20'
form narrow "Number of labels: 1" "Height of labels: 1" "Width of labels: 20" 'line 1: "AT-0001 ABCDEFGHIJKL"' \
  '  UserA 1-20'
while IFS='|' read -r name options message; do
  rm -f out.png out-*.png
  # shellcheck disable=SC2086
  "$bin" $name.lbl $options -o out.png 2> err.txt
  status=$?
  [ "$status" = 1 ] || fail "$name: status $status"
  grep -qF -- "$message" err.txt || fail "$name: $(cat err.txt)"
  [ -z "$(ls out*.png 2> /dev/null)" ] || fail "$name: a file was written"
done << 'CASES'
letters|--user-a ean13|label 1: the User A block at line 2, column 3: EAN-13 cannot hold "40063813339A": EAN-13 takes 12 digits
check|--user-a ean13|label 1: the User A block at line 1, column 1: EAN-13 cannot hold "4006381333932"
narrow||label 1: the User A block at line 1, column 1: Code 128 of "AT-0001 ABCDEFGHIJKL" does not fit the block: its modules would be
CASES

# A PDF to standard output or the printer: nothing goes out either, and with
# a list the record is named by its line.
"$bin" check.lbl --user-a ean13 --pages pdf -o - > out.pdf 2> err.txt
[ $? = 1 ] && [ ! -s out.pdf ] || fail "standard output: a refused code wrote $(wc -c < out.pdf) bytes"
echo old > printer.out
KESTROVA_PRINTER=$work/printer.out "$bin" check.lbl --user-a ean13 --pages pdf 2> err.txt
[ $? = 1 ] && [ "$(cat printer.out)" = old ] || fail "printer: a refused code was printed"
form merged "Number of labels: 1" "Height of labels: 2" "Width of labels: 20" "Space Between labels: 0" \
  'line 1: "\1                  "' '  UserA 1-20'
printf 'ean\n400638133393\n40063813339Z\n400638133394\n' > eans.csv
"$bin" merged.lbl --merge eans.csv --header --user-a ean13 -o out.png 2> err.txt
[ $? = 1 ] && [ -z "$(ls out*.png 2> /dev/null)" ] || fail "merged: a refused record was drawn"
grep -qF 'the record on line 3: the User A block at line 1, column 1: EAN-13 cannot hold' err.txt ||
  fail "merged: $(cat err.txt)"

# With --follow the record is refused as a bad record is, and the run goes
# on: the jobs of the other records print, the status is 1.
KESTROVA_PRINTER="|cat >> '$work/printed.out'" "$bin" merged.lbl --merge eans.csv --header --follow \
  --user-a ean13 --pages pdf 2> err.txt < /dev/null
[ $? = 1 ] || fail "--follow: status $? for a refused record"
grep -qF 'eans.csv: line 3: the User A block at line 1, column 1: EAN-13 cannot hold "40063813339Z"' err.txt &&
  grep -qF 'record skipped' err.txt || fail "--follow: $(cat err.txt)"
csplit -s -z -f job printed.out '/^%PDF/' '{*}'
for job in job[0-9]*; do pdftoppm -r 300 -png "$job" "$job"; done
[ "$(scan job*.png | tr '\n' ' ')" = "4006381333931 4006381333948 " ] || fail "--follow jobs read back: $(scan job*.png)"

# Two across, the records coming one at a time: each goes out in a row of
# its own before the tool waits for more, and one refused there prints
# nothing (no empty or partial PDF reaches the job command) and leaves the
# records after it to print.
form pair "Number of labels: 1" "Height of labels: 2" "Width of labels: 20" "Space Between labels: 0" \
  "Labels per line: 2" 'line 1: "\1                  "' '  UserA 1-20'
mkfifo pair.fifo
KESTROVA_PRINTER="|cat >> '$work/pair.out'" "$bin" pair.lbl --merge pair.fifo --follow --user-a ean13 \
  --pages pdf 2> pair.err &
tool=$!
exec 3> pair.fifo
# wait_for TEXT FILE: until FILE holds TEXT, at most 10 s.
wait_for() {
  for _ in $(seq 1 200); do grep -q -- "$1" "$2" 2> /dev/null && return 0; sleep 0.05; done
  return 1
}
echo 400638133393 >&3
wait_for '%%EOF' pair.out || fail "--follow two across: the first record's job"
echo 40063813339Z >&3
wait_for 'record skipped' pair.err || fail "--follow two across: the refused record: $(cat pair.err)"
echo 400638133394 >&3
exec 3>&-
wait "$tool"; rc=$?
[ "$rc" = 1 ] || fail "--follow two across: status $rc for a refused record"
grep -qF 'pair.fifo: line 2: the User A block at line 1, column 1: EAN-13 cannot hold "40063813339Z"' pair.err ||
  fail "--follow two across: $(cat pair.err)"
[ "$(wc -l < pair.err)" = 1 ] || fail "--follow two across: $(cat pair.err)"
csplit -s -z -f pair pair.out '/^%PDF/' '{*}'
for job in pair[0-9]*; do pdftoppm -r 300 -png "$job" "$job"; done
[ "$(ls pair[0-9]*.png | wc -l)" = 2 ] && [ "$(scan pair*.png | tr '\n' ' ')" = "4006381333931 4006381333948 " ] ||
  fail "--follow two across: jobs $(ls pair[0-9]*.png | tr '\n' ' ') read back: $(scan pair*.png)"

# --barcodes lists the types; an unknown one is a usage error.
"$bin" --barcodes | grep -q '^datamatrix ' || fail "--barcodes"
"$bin" ean.lbl --user-b maxi -o x.png 2> /dev/null; [ $? = 2 ] || fail "--user-b maxi is no usage error"
exit $failed
