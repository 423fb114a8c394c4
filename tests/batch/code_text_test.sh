# A barcode two lines high or more shows its text under its bars (the check
# digit in) and still scans; one line high it is bars alone. --min-module sets
# the narrowest module of both kinds of code.
source "$(dirname "$0")/tool_lib.sh"
command -v zbarimg > /dev/null && command -v pdftotext > /dev/null && command -v pdftoppm > /dev/null ||
  { echo "SKIP: zbar-tools or poppler-utils is not installed"; exit 77; }
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000

form() {
  local name=$1; shift
  { echo "label definition"; printf '%s\n' "$@"; } > "$name.txt"
  "$bin" --from-text "$name.txt" -o "$name.lbl" || fail "building $name.lbl"
}
scan() { for file in "$@"; do zbarimg --raw -q "$file" 2> /dev/null; done; }
# text FILE.pdf: the page's words, one a line.
text() { pdftotext "$1" - | tr -s ' \n\f' '\n' | grep .; }

# Two lines: the bars in the first, the text in the second.
form tall "Number of labels: 1" "Height of labels: 2" "Width of labels: 30" "Space Between labels: 0" \
  'line 1: "AT-0042                       "' '  UserA 1-30' "line 2: \"$(printf '%30s' '')\"" '  UserA 1-30'
form flat "Number of labels: 1" "Height of labels: 1" "Width of labels: 30" \
  'line 1: "AT-0042                       "' '  UserA 1-30'
form ean "Number of labels: 1" "Height of labels: 3" "Width of labels: 20" "Space Between labels: 0" \
  'line 1: "400638133393        "' '  UserA 1-20' 'line 2: "                    "' '  UserA 1-20' \
  'line 3: "                    "' '  UserA 1-20'
"$bin" tall.lbl -o tall.pdf || fail "tall PDF"
[ "$(text tall.pdf)" = AT-0042 ] || fail "a code two lines high lacks its text: $(text tall.pdf)"
"$bin" flat.lbl -o flat.pdf || fail "flat PDF"
[ -z "$(text flat.pdf)" ] || fail "a code one line high has text: $(text flat.pdf)"
"$bin" ean.lbl --user-a ean13 -o ean.pdf || fail "EAN-13 PDF"
[ "$(text ean.pdf)" = 4006381333931 ] || fail "EAN-13 text lacks its check digit: $(text ean.pdf)"
for name in tall ean; do
  pdftoppm -r 300 -png $name.pdf $name-page || fail "pdftoppm $name"
done
[ "$(scan tall-page-1.png)" = AT-0042 ] || fail "the code with its text read back: $(scan tall-page-1.png)"
[ "$(scan ean-page-1.png)" = 4006381333931 ] || fail "EAN-13 with its text read back: $(scan ean-page-1.png)"
"$bin" tall.lbl -o tall.png || fail "tall PNG"
[ "$(scan tall.png)" = AT-0042 ] || fail "PNG with its text read back: $(scan tall.png)"

# On a label printer's stock the label is drawn turned, its code with it
# (clockwise on the 99010 roll, anticlockwise on a stock of the user's).
mkdir -p config/kestrova/stocks
printf '%s\n' 'name turned' 'units mm' 'page 28 89' 'label 28 89' 'grid 1 1' 'offset 0 0' 'pitch 28 89' \
  'rotate 270' > config/kestrova/stocks/turned.stock
for stock in 99010 turned; do
  "$bin" tall.lbl --stock $stock -o $stock.png || fail "--stock $stock"
  [ "$(scan $stock.png)" = AT-0042 ] || fail "a code on the turned $stock read back: $(scan $stock.png)"
done

# --min-module: a code refused at the default 0.25 mm is drawn at 0.15 and
# scans; one drawn at the default is refused at 0.6, which names it.
form narrow "Number of labels: 1" "Height of labels: 1" "Width of labels: 20" 'line 1: "AT-0001 ABCDEFGHIJKL"' \
  '  UserA 1-20'
"$bin" narrow.lbl -o narrow.pdf 2> err.txt
[ $? = 1 ] && grep -qF 'narrower than 0.25 mm' err.txt || fail "narrow at the default: $(cat err.txt)"
"$bin" narrow.lbl --min-module 0.15 -o narrow.pdf 2> err.txt || fail "--min-module 0.15: $(cat err.txt)"
pdftoppm -r 600 -png narrow.pdf narrow-page || fail "pdftoppm narrow"
[ "$(scan narrow-page-1.png)" = "AT-0001 ABCDEFGHIJKL" ] || fail "--min-module 0.15 read back"
rm -f flat.png
"$bin" flat.lbl --min-module=0.6 -o flat.png 2> err.txt
[ $? = 1 ] && [ ! -e flat.png ] && grep -qF 'narrower than 0.6 mm' err.txt || fail "--min-module 0.6: $(cat err.txt)"

# A code refused after pages were drawn into a file: the run stops, the old
# file stays as it was, the record is named by its line.
form merged "Number of labels: 1" "Height of labels: 2" "Width of labels: 20" "Space Between labels: 0" \
  'line 1: "\1                  "' '  UserA 1-20'
printf '%s\n' 400638133393 400638133394 40063813339Z 400638133395 > eans.csv
for out in old.pdf old.svg; do
  echo old > $out
  "$bin" merged.lbl --merge eans.csv --user-a ean13 -o $out 2> err.txt
  [ $? = 1 ] && [ "$(cat $out)" = old ] && [ -z "$(ls old-* 2> /dev/null)" ] || fail "$out: a refused run wrote"
  grep -qF 'the record on line 3: the User A block at line 1, column 1: EAN-13 cannot hold "40063813339Z"' err.txt ||
    fail "$out refused: $(cat err.txt)"
done
# Into a FIFO the PDF goes out as it is made: the codes are checked first,
# and nothing reaches the reader.
mkfifo pipe.pdf
exec 4<> pipe.pdf  # held open, so the tool finds a reader and the test never waits
"$bin" merged.lbl --merge eans.csv --user-a ean13 -o pipe.pdf 2> err.txt
status=$?
dd if=pipe.pdf iflag=nonblock of=piped.out 2> /dev/null  # what came, without waiting for more
exec 4>&-
[ $status = 1 ] && grep -qF 'the record on line 3:' err.txt || fail "FIFO refused: $(cat err.txt)"
[ ! -s piped.out ] || fail "a refused run wrote $(wc -c < piped.out) bytes into the FIFO"

# A PDF to standard output has its codes checked in a pass of their own
# first, which keeps them for drawing: it is the very PDF a file gets.
printf '%s\n' 400638133393 400638133394 400638133395 > good.csv
"$bin" merged.lbl --merge good.csv --user-a ean13 -o good.pdf || fail "good.pdf"
"$bin" merged.lbl --merge good.csv --user-a ean13 --pages pdf -o - > good-out.pdf || fail "good PDF out"
cmp -s good.pdf good-out.pdf || fail "the PDF to standard output differs from the file's"

# Usage errors: not millimetres, out of range, no pages.
while IFS='|' read -r options message; do
  # shellcheck disable=SC2086
  "$bin" flat.lbl $options 2> err.txt > /dev/null
  status=$?
  [ "$status" = 2 ] && grep -qF -- "$message" err.txt || fail "$options: status $status, $(cat err.txt)"
done << 'CASES'
--min-module wide -o x.pdf|--min-module takes millimetres from 0.05 to 10, not wide
--min-module 0.01 -o x.pdf|--min-module takes millimetres from 0.05 to 10, not 0.01
--min-module 11 -o x.pdf|--min-module takes millimetres from 0.05 to 10, not 11
--min-module 0.3 -o x.prn|--min-module needs page output
CASES
exit $failed
