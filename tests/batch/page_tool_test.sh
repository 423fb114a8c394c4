# kestrova-print's page output, read back with poppler-utils: the text of a
# merged sheet run in label order, page sizes of sheets and rolls, --first,
# pixels of the attributes and of a frame, PNG and SVG files per page, user
# stocks and the bad inputs.
source "$(dirname "$0")/tool_lib.sh"
command -v pdftotext > /dev/null && command -v pdftoppm > /dev/null && command -v pdfinfo > /dev/null ||
  { echo "SKIP: poppler-utils is not installed"; exit 77; }
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000

# A label from its text form: form NAME LINES... with the settings before them.
form() {
  local name=$1; shift
  { echo "label definition"; printf '%s\n' "$@"; } > "$name.txt"
  "$bin" --from-text "$name.txt" -o "$name.lbl" || fail "building $name.lbl"
}
size() { pdfinfo "$1" | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p' | head -n 1; }
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }

# Merged names onto letter-30: the text comes out in label order, row by row.
form name "Number of labels: 1" "Height of labels: 2" "Width of labels: 20" "Space Between labels: 0" \
  "Start # for Sequence: 1" "Width of Sequence: -3" 'line 1: "Name: \1         "' 'line 2: "No. \N"'
{ echo name; for i in $(seq 1 32); do echo "Person$i"; done; } > names.csv
"$bin" --stock letter-30 --merge names.csv --header -o names.pdf name.lbl || fail "merged letter-30 run"
[ "$(pages names.pdf)" = 2 ] || fail "32 labels on letter-30: $(pages names.pdf) pages"
[ "$(size names.pdf)" = "612 x 792" ] || fail "letter-30 page size $(size names.pdf)"
order=$(pdftotext -layout names.pdf - | grep -o 'Person[0-9]*' | tr '\n' ' ')
[ "$order" = "$(seq -f 'Person%g' 1 32 | tr '\n' ' ')" ] || fail "label order: $order"
numbers=$(pdftotext -layout names.pdf - | grep -o 'No\. *[0-9]*' | head -n 4 | tr -s ' ' | tr '\n' ,)
[ "$numbers" = "No. 001,No. 002,No. 003,No. 004," ] || fail "sequence numbers: $numbers"
# The product number names the same sheet; a4-21 is A4.
"$bin" --stock 5160 --merge names.csv --header -o alias.pdf name.lbl
cmp -s names.pdf alias.pdf || fail "5160 is not letter-30"
"$bin" --stock a4-21 -o a4.pdf name.lbl && [ "$(size a4.pdf)" = "595.276 x 841.89" ] ||
  fail "a4-21 page size $(size a4.pdf)"

# --first 5: cells 1-4 empty, the first label in cell 5 (column 2, row 2).
cell() {  # cell FILE K: the text of place K of letter-30's first sheet
  local k=$(($2 - 1))
  pdftotext -f 1 -l 1 -x $((13 + k % 3 * 198)) -y $((36 + k / 3 * 72)) -W 190 -H 72 "$1" - | tr -d ' \n\f'
}
"$bin" --stock letter-30 --first 5 --merge names.csv --header -o first.pdf name.lbl || fail "--first 5"
for k in 1 2 3 4; do [ -z "$(cell first.pdf $k)" ] || fail "--first 5: cell $k holds $(cell first.pdf $k)"; done
[ "$(cell first.pdf 5)" = "Name:Person1No.001" ] || fail "--first 5: cell 5 holds $(cell first.pdf 5)"
[ "$(cell names.pdf 1)" = "Name:Person1No.001" ] || fail "cell 1 holds $(cell names.pdf 1)"

# Rolls: a page per row, the row's inches: 35 x 6 is 3.5 x 1 in; two across
# with a margin of 2 and a spacing line make 7.2 x 7/6 in.
form roll "Number of labels: 3" "Height of labels: 6" "Width of labels: 35" "Space Between labels: 0" \
  'line 1: "Roll"'
"$bin" -o roll.pdf roll.lbl || fail "roll"
[ "$(size roll.pdf)" = "252 x 72" ] && [ "$(pages roll.pdf)" = 3 ] || fail "roll: $(size roll.pdf), $(pages roll.pdf) pages"
form across "Number of labels: 3" "Height of labels: 6" "Width of labels: 35" "Labels per line: 2" \
  "Left Margin: 2" "Space Between labels: 1" 'line 1: "Two"'
"$bin" --pages pdf -o across.bin across.lbl || fail "--pages pdf"
[ "$(size across.bin)" = "518.4 x 84" ] && [ "$(pages across.bin)" = 2 ] || fail "two across: $(size across.bin)"

# Pixels, from pages rendered at 300 dpi in grey (PGM: a header, then a byte a pixel).
# ink FILE X Y W H (points): the sum of darkness of that part of page 1.
crop() {
  pdftoppm -gray -r 300 -f 1 -l 1 -x $(($2 * 300 / 72)) -y $(($3 * 300 / 72)) \
    -W $(($4 * 300 / 72)) -H $(($5 * 300 / 72)) "$1" > crop.pgm
  # The header is three lines: P5, the size, the largest value.
  tail -n +4 crop.pgm | od -An -v -tu1 -w1
}
ink() { crop "$@" | awk '{ s += 255 - $1 } END { print s }'; }
# columns FILE X Y W H: the leftmost and rightmost column with a dark pixel.
columns() { crop "$@" | awk -v w=$(($4 * 300 / 72)) '$1 < 128 { c = (NR - 1) % w; if (min == "" || c < min) min = c; if (c > max) max = c } END { print min, max }'; }
form attrs "Number of labels: 1" "Height of labels: 6" "Width of labels: 20" \
  'line 1: "MMMMMMMM"' 'line 2: "MMMMMMMM"' '  Emphasis 1-8' 'line 3: "MMMM"' 'line 4: "MMMM"' \
  '  Doublewide 1-4' 'line 5: "Underlined"' '  Underline 1-10' 'line 6: "UserA"' '  UserA 1-20'
"$bin" -o attrs.pdf attrs.lbl || fail "attributes"
regular=$(ink attrs.pdf 0 0 72 12) bold=$(ink attrs.pdf 0 12 72 12)
[ "$bold" -gt $((regular * 115 / 100)) ] || fail "bold ink $bold is not above regular $regular"
read -r l1 r1 <<< "$(columns attrs.pdf 0 24 144 12)"
read -r l2 r2 <<< "$(columns attrs.pdf 0 36 144 12)"
normal=$((r1 - l1)) wide=$((r2 - l2))
[ "$wide" -gt $((normal * 18 / 10)) ] && [ "$wide" -lt $((normal * 22 / 10)) ] ||
  fail "double wide spans $wide pixels, normal $normal"
# The underline: a pixel row under the text dark across all ten cells.
under=$(crop attrs.pdf 0 48 72 12 | awk -v w=$((72 * 300 / 72)) \
  '{ r = int((NR - 1) / w); if ($1 < 128) dark[r]++ } END { for (r in dark) if (dark[r] >= w - 2) n++; print n + 0 }')
[ "$under" -ge 1 ] || fail "no dark row under the underlined text"
# UserA marks a barcode's block: its bars stand across the line.
[ "$(ink attrs.pdf 0 60 36 12)" -gt 0 ] && [ "$(ink attrs.pdf 108 60 36 12)" -gt 0 ] || fail "UserA bars missing"

# A frame's vertical line across three label lines: no light pixel along it.
form frame "Number of labels: 1" "Height of labels: 3" "Width of labels: 3" \
  'line 1: "┌─┐"' 'line 2: "│ │"' 'line 3: "└─┘"' "Space Between labels: 0"
"$bin" -o frame.pdf frame.lbl || fail "frame"
# Column 1's centre is at 3.6 pt: one pixel column there, from line 1's middle to line 3's.
pdftoppm -gray -r 300 -f 1 -l 1 -x 15 -y 25 -W 1 -H 100 frame.pdf > line.pgm
light=$(tail -n +4 line.pgm | od -An -v -tu1 -w1 | awk '$1 >= 128' | wc -l)
[ "$light" = 0 ] || fail "the frame line has $light light pixels"
# The top line joins across the three cells too.
pdftoppm -gray -r 300 -f 1 -l 1 -x 15 -y 25 -W 60 -H 1 frame.pdf > top.pgm
light=$(tail -n +4 top.pgm | od -An -v -tu1 -w1 | awk '$1 >= 128' | wc -l)
[ "$light" = 0 ] || fail "the frame's top line has $light light pixels"

# Block characters are drawn as areas in a label without any frame too.
form blocks "Number of labels: 1" "Height of labels: 1" "Width of labels: 3" 'line 1: "█▌ "' \
  "Space Between labels: 0"
"$bin" -o blocks.pdf blocks.lbl || fail "blocks"
light=$(crop blocks.pdf 1 1 10 10 | awk '$1 >= 128' | wc -l)
[ "$light" = 0 ] || fail "the full block has $light light pixels"

# PNG and SVG: a file per page, one page keeps the name; --dpi sets the size.
"$bin" -o roll.png --dpi 72 roll.lbl || fail "PNG"
for n in 1 2 3; do
  [ "$(head -c 24 roll-$n.png | tail -c 8 | od -An -tu1 | tr -s ' ')" = " 0 0 0 252 0 0 0 72" ] ||
    fail "roll-$n.png is not 252 x 72 pixels"
done
[ ! -e roll.png ] || fail "roll.png written for three pages"
"$bin" --count 1 -o one.svg roll.lbl && grep -q 'width="252pt" height="72pt"' one.svg || fail "one SVG page"
"$bin" --pages svg --count 2 -o two roll.lbl && [ -s two-1 ] && [ -s two-2 ] || fail "SVG pages without extension"

# Reproducible: the same run gives the same bytes; the date is SOURCE_DATE_EPOCH's.
"$bin" --pages pdf -o - roll.lbl > again.pdf && cmp -s roll.pdf again.pdf || fail "PDF bytes differ between runs"
pdfinfo roll.pdf | grep -q '^CreationDate:.*2023' || fail "creation date not from SOURCE_DATE_EPOCH"
# Dates as PDF writes them, "D:" first, at both ends of the range; the file
# stays sound (pdfinfo says nothing on standard error). Values that are no
# date are refused before anything is written.
while IFS='|' read -r epoch date; do
  rm -f date.pdf
  SOURCE_DATE_EPOCH=$epoch "$bin" -o date.pdf roll.lbl 2> err.txt || fail "SOURCE_DATE_EPOCH=$epoch: exit $?"
  grep -aq "^ */CreationDate (D:${date}Z) *\$" date.pdf || fail "SOURCE_DATE_EPOCH=$epoch: $(grep -a Date date.pdf)"
  pdfinfo date.pdf > /dev/null 2>> err.txt && [ ! -s err.txt ] || fail "SOURCE_DATE_EPOCH=$epoch: $(cat err.txt)"
done << 'EOF'
1700000000|20231114221320
0|19700101000000
253402300799|99991231235959
EOF
rm -f date.pdf
for epoch in abc -5 1e9 " 17" 253402300800 99999999999999999999; do
  SOURCE_DATE_EPOCH=$epoch "$bin" -o date.pdf roll.lbl 2> err.txt; rc=$?
  [ "$rc" = 1 ] && [ ! -e date.pdf ] &&
    [ "$(cat err.txt)" = "kestrova-print: SOURCE_DATE_EPOCH=$epoch is no date: it takes whole seconds since 1970, from 0 to 253402300799" ] ||
    fail "SOURCE_DATE_EPOCH=$epoch: exit $rc, $(cat err.txt)"
done

# User stocks: a round trip through --stocks and a run, and their errors.
mkdir -p config/kestrova/stocks
cat > config/kestrova/stocks/cards.stock << 'EOF'
# Business cards, 2 x 5 on A4
units mm
page 210 297
label 85 54
grid 2 5
offset 15 13.5
pitch 95 54
EOF
"$bin" --stocks > stocks.txt || fail "--stocks"
grep -q '^cards  *85 x 54 mm, 2 x 5 on 210 x 297 mm from .*cards.stock$' stocks.txt || fail "cards not listed: $(cat stocks.txt)"
grep -q '^letter-30  *2.625 x 1 in, 3 x 10 on 8.5 x 11 in (5160' stocks.txt || fail "letter-30 not listed"
"$bin" --stock cards --first 10 -o cards.pdf name.lbl || fail "--stock cards"
[ "$(size cards.pdf)" = "595.276 x 841.89" ] || fail "cards page size"
# bad FILE LINE... EXPECTED: the stock file and the message it gives.
bad() {
  local expected=$1; shift
  printf '%s\n' "$@" > config/kestrova/stocks/bad.stock
  "$bin" --stock bad -o bad.pdf name.lbl 2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "bad stock ($expected): exit $rc"
  grep -qF "bad.stock: $expected" err.txt || fail "bad stock: $(cat err.txt), not $expected"
  [ ! -e bad.pdf ] || fail "bad stock ($expected) wrote bad.pdf"
}
bad "line 2: unknown key \"colour\"" "units in" "colour red"
bad "line 3: page needs two numbers" "units in" "label 8.5 11" "page 8.5"
bad "line 3: \"page\" given twice" "units in" "page 8.5 11" "page 8.5 11"
bad "line 2: grid needs two whole numbers" "units in" "grid 2.5 3"
bad "line 4: labels lie off the page (they reach 12 x 10 in on a page of 8.5 x 11 in)" "units in" "page 8.5 11" "label 4 1" "grid 3 10"
bad "line 3: the label size must be above 0" "units mm" "page 210 297" "label 0 20" "grid 1 1"
bad "line 2: the page size must be above 0" "units mm" "page -210 297" "label 10 20" "grid 1 1"
bad "line 1: no \"units in\" or \"units mm\" line" "page 8.5 11"
bad "line 5: the pitch is smaller than the label: labels would overlap" "units in" "page 8.5 11" "label 2 1" "grid 2 2" "pitch 1 1"
grep -q "bad.stock: .*labels would overlap" <("$bin" --stocks 2>&1) || fail "--stocks hides the bad file"
# Numbers no length is written in are refused on their line, before any drawing.
for odd in 1e308 1e-300 0x10 inf nan; do
  bad "line 3: \"$odd\" is no plain number: write it in digits, such as 8.5" "units in" "page 8.5 11" "label $odd 1" "grid 1 1"
done
bad "line 3: the label is smaller than 0.01 inch (0.254 mm)" "units in" "page 8.5 11" "label 0.000001 1" "grid 1 1"
rm config/kestrova/stocks/bad.stock

# A user stock named as a built-in one would never be chosen: it is refused,
# by its file's name or its name line, in --stocks and where it is asked for
# (also by the built-in's name, which is not taken in its place).
printf '%s\n' "units in" "page 8.5 11" "label 4 1" "grid 1 1" > config/kestrova/stocks/letter-30.stock
printf '%s\n' "units in" "name L7160" "page 8.5 11" "label 4 1" "grid 1 1" > config/kestrova/stocks/mine.stock
# NAME@the message, with its file.
for case in 'letter-30@letter-30.stock: "letter-30" is a built-in stock'"'"'s name: rename the file' \
            'mine@mine.stock: line 2: "L7160" is a built-in stock'"'"'s name: choose another' \
            'a4-21@mine.stock: line 2: "L7160" is a built-in stock'"'"'s name: choose another'; do
  "$bin" --stock "${case%%@*}" -o clash.pdf name.lbl 2> err.txt; rc=$?
  [ "$rc" = 1 ] && grep -qF "stocks/${case#*@}" err.txt && [ ! -e clash.pdf ] ||
    fail "--stock ${case%%@*} beside a stock of that name: exit $rc, $(cat err.txt)"
done
"$bin" --stocks > stocks.txt 2> err.txt; rc=$?
[ "$rc" = 1 ] && grep -qF 'letter-30.stock: "letter-30" is a built-in' err.txt && grep -qF 'mine.stock: line 2' err.txt &&
  [ "$(grep -c '^letter-30 ' stocks.txt)" = 1 ] || fail "--stocks with stocks named as built-ins: exit $rc, $(cat err.txt)"
rm config/kestrova/stocks/letter-30.stock config/kestrova/stocks/mine.stock

# Escape bytes in a stock's name, in its file's name and in --stock's argument
# reach the terminal as \xNN.
name=$(printf 'x\033]0;owned\a')
printf '%s\n' "units in" "page 8.5 11" "label 4 1" "grid 1 1" > "config/kestrova/stocks/$name.stock"
printf '%s\n' "units in" "name $(printf 'y\033[2J')" "page 8.5 11" "label 4 1" "grid 1 1" > config/kestrova/stocks/y.stock
"$bin" --stocks > stocks.txt 2> err.txt
grep -qF 'x\x1B]0;owned\x07 ' stocks.txt && grep -qF 'y\x1B[2J ' stocks.txt &&
  grep -qF 'stocks/x\x1B]0;owned\x07.stock' stocks.txt && ! grep -q "$(printf '\033')" stocks.txt ||
  { fail "--stocks shows escape bytes raw"; cat -A stocks.txt; }
"$bin" --stock "$(printf 'q\033[2J')" -o esc.pdf name.lbl 2> err.txt
grep -qF 'unknown stock "q\x1B[2J"' err.txt && ! grep -q "$(printf '\033')" err.txt ||
  { fail "--stock shows escape bytes raw"; cat -A err.txt; }
rm config/kestrova/stocks/*
printf '%s\n' "units in" "page 8.5 11" "label 4 1" "grid 3 1" > "config/kestrova/stocks/$name.stock"
"$bin" --stock "$name" -o esc.pdf name.lbl 2> err.txt
grep -qF 'stocks/x\x1B]0;owned\x07.stock: line 4: labels lie off the page' err.txt && ! grep -q "$(printf '\033')" err.txt ||
  { fail "a stock's fault shows escape bytes raw"; cat -A err.txt; }
rm config/kestrova/stocks/*

# A stocks directory that cannot be read is said, in --stocks and when a
# stock that could be there is asked for; a built-in stock still prints.
unreadable() {
  "$bin" --stocks > /dev/null 2> err.txt; rc=$?
  [ "$rc" = 1 ] && grep -qF "cannot read $XDG_CONFIG_HOME/kestrova/stocks: $1" err.txt ||
    fail "--stocks, stocks directory ($1): exit $rc, $(cat err.txt)"
  "$bin" --stock cards -o cards.pdf name.lbl 2> err.txt; rc=$?
  [ "$rc" = 1 ] && grep -qF "no stock \"cards\" found: cannot read $XDG_CONFIG_HOME/kestrova/stocks: $1" err.txt ||
    fail "--stock cards, stocks directory ($1): exit $rc, $(cat err.txt)"
  "$bin" --stock letter-30 -o sheet.pdf name.lbl 2> err.txt || fail "a built-in stock beside an unreadable directory"
}
rmdir config/kestrova/stocks
touch config/kestrova/stocks
unreadable "Not a directory"
rm config/kestrova/stocks
mkdir config/kestrova/stocks
if [ "$(id -u)" != 0 ]; then
  chmod 000 config/kestrova/stocks
  unreadable "Permission denied"
  chmod 755 config/kestrova/stocks
fi
"$bin" --stocks > /dev/null 2> err.txt && [ ! -s err.txt ] || fail "an empty stocks directory: $(cat err.txt)"

# Bad inputs: one line, exit 2 for a usage error, 1 for a failure, and no
# file under the output's name.
while IFS='|' read -r code message args; do
  # shellcheck disable=SC2086
  "$bin" $args -o out.pdf name.lbl > /dev/null 2> err.txt; rc=$?
  [ "$rc" = "$code" ] || fail "$args: exit $rc"
  grep -qF -- "$message" err.txt || fail "$args: $(cat err.txt)"
  [ ! -e out.pdf ] || { fail "$args left out.pdf"; rm -f out.pdf; }
done << 'EOF'
2|unknown stock "letter-31"|--stock letter-31
2|--first 31 is past the sheet: letter-30 has 30 labels|--stock letter-30 --first 31
2|--first is for sheets|--first 2
2|--dpi takes a whole number from 36 to 2400, not 35|--pages png --dpi 35
2|--dpi takes a whole number from 36 to 2400, not 2401|--pages png --dpi 2401
2|--dpi is for PNG pages|--dpi 100
2|--pages needs pdf, png or svg, not tiff|--pages tiff
2|--pages png does not go with -o out.pdf: a .pdf name is for PDF pages|--pages png
2|--pages svg does not go with -o out.pdf: a .pdf name is for PDF pages|--pages svg
2|--preview writes to standard output|--preview --pages pdf
EOF
"$bin" --pages png name.lbl 2> err.txt; [ $? = 2 ] && grep -q "needs -o FILE" err.txt || fail "PNG without -o"
"$bin" --pages pdf -o out.PNG name.lbl 2> err.txt; [ $? = 2 ] && [ ! -e out.PNG ] &&
  grep -q "^kestrova-print: --pages pdf does not go with -o out.PNG: a .png name is for PNG pages$" err.txt ||
  fail "PDF named .PNG: $(cat err.txt)"
# A --dpi whose picture of the page cannot be made is refused at once, with
# the highest that fits, before any work or memory is spent on it.
while IFS='|' read -r what args message; do
  timeout 10 bash -c "ulimit -v 400000; \"\$0\" $args -o big.png name.lbl" "$bin" 2> err.txt; rc=$?
  [ "$rc" = 2 ] && [ "$(head -n 1 err.txt)" = "kestrova-print: $message" ] && [ ! -e big.png ] ||
    fail "$what: exit $rc, $(cat err.txt)"
done << 'EOF'
letter at 2400 dpi|--stock letter-30 --dpi 2400|--dpi 2400 makes too large a picture of a page of letter-30 (8.5 x 11 in): at most 1694 dpi
A4 one dpi too fine|--stock a4-21 --dpi 1667|--dpi 1667 makes too large a picture of a page of a4-21 (8.268 x 11.69 in): at most 1666 dpi
EOF
"$bin" -o missing/out.pdf name.lbl 2> err.txt; [ $? = 1 ] && grep -q "cannot write missing/out.pdf: No such file" err.txt ||
  fail "unwritable output: $(cat err.txt)"
[ "$(ls -A missing 2> /dev/null)" = "" ] || fail "something left in missing/"
# Without the font: one line naming the package, and no file.
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' > nofonts.conf
FONTCONFIG_FILE=$work/nofonts.conf "$bin" -o out.pdf name.lbl 2> err.txt; rc=$?
[ "$rc" = 1 ] && [ ! -e out.pdf ] && [ "$(wc -l < err.txt)" = 1 ] &&
  grep -q "DejaVu Sans Mono is missing: install the Debian package fonts-dejavu-core" err.txt ||
  fail "missing font: exit $rc, $(cat err.txt)"
# A PDF that cannot be written is a failure, not a success.
"$bin" --pages pdf -o - name.lbl > /dev/full 2> err.txt; rc=$?
[ "$rc" = 1 ] && grep -q "cannot write standard output: No space left on device" err.txt ||
  fail "PDF to a full disk: exit $rc, $(cat err.txt)"
# A FIFO that nobody reads fails at once, as printer bytes into it do.
mkfifo out.fifo
"$bin" -o out.fifo name.lbl 2> bytes.txt
timeout 10 "$bin" --pages pdf -o out.fifo name.lbl 2> err.txt; rc=$?
[ "$rc" = 1 ] && grep -qxF "kestrova-print: cannot write out.fifo: No such device or address" err.txt &&
  cmp -s err.txt bytes.txt || fail "PDF into a FIFO nobody reads: exit $rc, $(cat err.txt)"
KESTROVA_PRINTER=$work/out.fifo timeout 10 "$bin" --pages pdf name.lbl 2> err.txt; rc=$?
[ "$rc" = 1 ] && grep -qF "printing to $work/out.fifo failed: No such printer." err.txt ||
  fail "PDF to a printer FIFO nobody reads: exit $rc, $(cat err.txt)"
rm -f out.fifo
# A device is written into, never replaced; a link is written through.
"$bin" --pages pdf -o /dev/null name.lbl && [ -c /dev/null ] || fail "PDF to /dev/null"
"$bin" --pages png -o /dev/null name.lbl 2> err.txt; [ $? = 1 ] && [ -c /dev/null ] &&
  grep -q "cannot write /dev/null: a page file must be a regular file" err.txt || fail "PNG to /dev/null"
ln -s roll.pdf link.pdf
"$bin" --count 1 -o link.pdf roll.lbl && [ -L link.pdf ] && [ "$(pages roll.pdf)" = 1 ] || fail "writing through a link"
# A list that fails while pages are made leaves nothing under the output's name.
printf 'name\nAda\n"open\n' > open.csv
"$bin" --stock letter-30 --merge open.csv --header -o out.pdf name.lbl 2> err.txt; rc=$?
[ "$rc" = 1 ] && [ ! -e out.pdf ] || fail "bad list: exit $rc, $(ls)"
[ "$(ls -A . | grep -c '^\.kestrova')" = 0 ] || fail "temporary files left behind"
# Page files onto the run's own inputs: a page's name held against every
# input as -o is (the label file, a link to it, the list), and no page file
# written. WHAT@ARGUMENTS@the message.
ln -s roll.lbl r-3.png
{ echo name; echo Ada; echo Bob; } > l-2.png
cp roll.lbl out-1.png
snapshot() { find . -maxdepth 1 ! -name err.txt -type f -exec md5sum {} + | sort; ls -A; }
page_input_cases=(
  "the label file as page 1@--count 2 -o out.png out-1.png@cannot write out-1.png: it is also the label file out-1.png"
  "a link to the label file as page 3@-o r.png roll.lbl@cannot write r-3.png: it is also the label file roll.lbl"
  "the list as page 2@--merge l-2.png --header -o l.png name.lbl@cannot write l-2.png: it is also the list l-2.png"
)
for case in "${page_input_cases[@]}"; do
  IFS='@' read -r what args message <<< "$case"
  before=$(snapshot)
  # shellcheck disable=SC2086
  "$bin" --dpi 36 $args 2> err.txt; rc=$?
  [ "$rc" = 1 ] && [ "$(cat err.txt)" = "kestrova-print: $message" ] || fail "$what: exit $rc, $(cat err.txt)"
  [ "$(snapshot)" = "$before" ] || fail "$what: files changed"
done
rm -f r-3.png l-2.png out-1.png

# A file printer destination holds one whole PDF: the last run's.
KESTROVA_PRINTER=$work/printed.pdf "$bin" --count 3 --pages pdf roll.lbl &&
  KESTROVA_PRINTER=$work/printed.pdf "$bin" --count 2 --pages pdf roll.lbl || fail "PDF to a file printer"
"$bin" --count 2 -o two.pdf roll.lbl
cmp -s printed.pdf two.pdf || fail "the file printer holds $(pages printed.pdf) pages, not the last run's PDF"
# SIGTERM in the middle of a run (caught stopped once its temporary files are
# there): the file as it was, and no temporary file left, for -o's PDF, PNG
# pages and the file printer.
label many.lbl '\017\047\001\001\014\000\000\004\001\000\000\000' 'Label \016'
while IFS='|' read -r what target count environment args; do
  echo old > "$target"
  # shellcheck disable=SC2086
  env $environment "$bin" --stock letter-30 --copies 40 $args many.lbl 2> /dev/null &
  tool=$!
  # Each page's temporary file is named after that page's own file (out-2.png).
  temporaries() { compgen -G ".${target%.*}*.*" | wc -l; }
  for _ in $(seq 1 1000); do
    [ "$(temporaries)" -ge "$count" ] && kill -STOP "$tool" && break
    sleep 0.01
  done
  [ "$(temporaries)" -ge "$count" ] || fail "$what: the run was not caught in its middle"
  kill -TERM "$tool"; kill -CONT "$tool"
  wait "$tool"; rc=$?
  [ "$rc" = 143 ] || fail "$what: exit $rc"
  [ "$(cat "$target")" = old ] || fail "$what: $target changed"
  [ "$(temporaries)" = 0 ] || fail "$what: temporary files left: $(compgen -G ".${target%.*}*.*")"
done << 'EOF'
-o's PDF|out.pdf|1||-o out.pdf
PNG pages|out.png|2||-o out.png --dpi 36
the file printer|printer.pdf|1|KESTROVA_PRINTER=printer.pdf|
EOF

# --follow: a PDF job of its own for each record, on the printer.
mkdir jobs
printf 'Ada\nBob\n' | KESTROVA_PRINTER="|cat > \$(mktemp $work/jobs/job.XXXXXX)" \
  "$bin" --stock roll --merge - --follow name.lbl || fail "--follow with pages"
[ "$(ls jobs | wc -l)" = 2 ] || fail "--follow made $(ls jobs | wc -l) jobs, not 2"
[ "$(for job in jobs/*; do pdftotext "$job" - | grep -o 'Ada\|Bob'; done | sort | tr '\n' ,)" = "Ada,Bob," ] ||
  fail "--follow jobs do not hold a record each"
"$bin" --stock roll --merge - --follow -o x.pdf name.lbl < /dev/null 2> err.txt
[ $? = 2 ] && grep -q -- "-o not wanted" err.txt || fail "--follow with -o and pages"

# --follow on a sheet (python3 measures): each record's job puts its label at the place after
# the last job's, a new sheet after the sheet's last place; from --first 3
# on a sheet of 2 x 2 places, five records go to places 3, 4, 1, 2 and 3.
if command -v python3 > /dev/null; then
printf '%s\n' "units in" "page 6 2" "label 3 1" "grid 2 2" > config/kestrova/stocks/four.stock
printf 'P1\nP2\nP3\nP4\nP5\n' | KESTROVA_PRINTER="|cat >> '$work/sheets.out'" \
  "$bin" --stock four --first 3 --merge - --follow name.lbl || fail "--follow on a sheet"
csplit -s -z -f sheet sheets.out '/^%PDF/' '{*}'
# The place of the label on each job's page: the middle of its ink at 72 dpi.
places=$(for job in sheet[0-9]*; do
  pdftoppm -gray -r 72 "$job" > place.pgm
  python3 -c '
import sys
data = open("place.pgm", "rb").read()
fields = data.split(maxsplit=4)
w, h = int(fields[1]), int(fields[2])
ink = [i for i, p in enumerate(fields[4][-w * h:]) if p < 128]
x = sum(i % w for i in ink) / len(ink); y = sum(i // w for i in ink) / len(ink)
print(1 + (x >= w / 2) + 2 * (y >= h / 2), end=" ")'
  echo "$(pdftotext "$job" - | grep -o 'P[0-9]') $(pdfinfo "$job" | sed -n 's/^Pages: *//p')"
done | tr '\n' ,)
[ "$places" = "3 P1 1,4 P2 1,1 P3 1,2 P4 1,3 P5 1," ] || fail "--follow on a sheet: place, record, pages: $places"
fi

# Control codes do not load cairo: only pages do.
LD_DEBUG=libs "$bin" -o out.prn name.lbl 2>&1 | grep -q 'libcairo' && fail "printing control codes loads cairo"
LD_DEBUG=libs "$bin" -o out.pdf name.lbl 2>&1 | grep -q 'libcairo' || fail "pages without cairo?"
rm -f out.prn out.pdf

# The README's picture is the program's drawing of docs/sample-label.txt.
"$bin" --from-text "$here/../../docs/sample-label.txt" -o sample.lbl &&
  "$bin" --count 1 --dpi 200 -o sample.png sample.lbl || fail "drawing the README's sample"
[ "$(head -c 24 sample.png | od -An -tu1)" = "$(head -c 24 "$here/../../docs/sample-label.png" | od -An -tu1)" ] ||
  fail "the README's picture is not the sample's size"
exit $failed
