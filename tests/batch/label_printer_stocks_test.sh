# Label printers' stocks through kestrova-print, read back with poppler-utils:
# a continuous roll's pages are as wide as the roll and as long as the label,
# a turned label lies along its page at nearly full size within the
# printer's margins (its ink measured), a continuous tape's label within
# its side margins, --stocks says which stocks are continuous and which turn
# the label, a user stock may be either, and the README's picture of a label
# printer's label is the program's drawing.
source "$(dirname "$0")/tool_lib.sh"
command -v pdfinfo > /dev/null && command -v pdftoppm > /dev/null && command -v python3 > /dev/null ||
  { echo "SKIP: poppler-utils or python3 is not installed"; exit 77; }
export XDG_CONFIG_HOME=$work/config

form() {  # form NAME WIDTH LINES: a label of LINES lines of WIDTH X's
  { echo "label definition"; echo "Number of labels: 1"; echo "Height of labels: $3"
    echo "Width of labels: $2"; echo "Space Between labels: 0"
    for n in $(seq 1 "$3"); do echo "line $n: \"$(printf '%*s' "$2" '' | tr ' ' X)\""; done; } > "$1.txt"
  "$bin" --from-text "$1.txt" -o "$1.lbl" || fail "building $1.lbl"
}
size() { pdfinfo "$1" | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p' | head -n 1; }
# ink FILE: the inked box of page 1 at 72 dpi, "LEFT TOP WIDTH HEIGHT" in points.
ink() {
  pdftoppm -gray -r 72 -f 1 -l 1 "$1" > page.pgm
  python3 - << 'PY'
data = open("page.pgm", "rb").read()
fields = data.split(maxsplit=4)
w, h = int(fields[1]), int(fields[2])
pixels = fields[4][-w * h:]
xs = [i % w for i, p in enumerate(pixels) if p < 128]
ys = [i // w for i, p in enumerate(pixels) if p < 128]
print(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1) if xs else print("none")
PY
}

# ql-62 (DK-22205): 62 mm wide, as long as a 20 x 2 label (24 pt) and the
# printer's 8.4 pt at each end; on the 29 mm roll the label is scaled to its
# width less the printer's 4.32 pt at each side.
form small 20 2
"$bin" --stock DK-22205 --count 2 -o ql62.pdf small.lbl || fail "DK-22205"
[ "$(size ql62.pdf)" = "175.748 x 40.8" ] || fail "DK-22205 page: $(size ql62.pdf)"
[ "$(pdfinfo ql62.pdf | sed -n 's/^Pages: *//p')" = 2 ] || fail "DK-22205: a page per label"
"$bin" --stock ql-29 -o ql29.pdf small.lbl && [ "$(size ql29.pdf)" = "82.2047 x 29.0608" ] ||
  fail "ql-29 page: $(size ql29.pdf)"

# 99010: a 35 x 6 label (3.5 x 1 in) on the 28 x 89 mm page it is fed as,
# turned: its ink runs along the page's length, at least 90 % of its 252 pt,
# clear of what the printer cannot print: 16.56 pt at the top, where the
# label starts, and 4.32 pt at the bottom.
form wide 35 6
"$bin" --stock 99010 -o dymo.pdf wide.lbl || fail "99010"
[ "$(size dymo.pdf)" = "79.3701 x 252.283" ] || fail "99010 page: $(size dymo.pdf)"
read -r left top width height <<< "$(ink dymo.pdf)"
[ "$height" -gt 227 ] && [ "$height" -gt "$((width * 3))" ] || fail "99010 ink: $width x $height pt, not along the page"
[ "$top" -ge 16 ] && [ $((top + height)) -le 248 ] || fail "99010 ink from $top to $((top + height)) pt: in the margins"
# A Zebra-class 4 x 6 in label is not turned: the same label lies across it.
"$bin" --stock thermal-4x6 -o zebra.pdf wide.lbl && [ "$(size zebra.pdf)" = "288 x 432" ] || fail "thermal-4x6 page"
read -r left top width height <<< "$(ink zebra.pdf)"
[ "$width" -gt "$height" ] && [ "$width" -gt 240 ] || fail "thermal-4x6 ink: $width x $height pt"

# --stocks says which are continuous and which turn.
"$bin" --stocks > stocks.txt || fail "--stocks"
grep -q '^ql-62  *continuous, 62 mm wide, a page as long as the label, margins 1.524 2.963 1.524 2.963 mm (DK-22205)$' stocks.txt ||
  fail "ql-62 listed as: $(grep ql-62 stocks.txt)"
grep -q '^dymo-89x28  *28 x 89 mm, 1 x 1 on 28 x 89 mm, the label turned 90, margins 1.524 5.842 1.016 1.524 mm (99010)$' stocks.txt ||
  fail "dymo-89x28 listed as: $(grep dymo-89x28 stocks.txt)"

# A user's continuous tape, turned, with margins of its own.
mkdir -p config/kestrova/stocks
printf '%s\n' "units mm" "page 50 0" "rotate 270" "margins 2 5 2 5" > config/kestrova/stocks/tape.stock
"$bin" --stock tape -o tape.pdf wide.lbl || fail "the user's tape"
# 72 pt across 50 - 4 mm, 252 pt along with 5 mm at each end.
[ "$(size tape.pdf)" = "141.732 x 280.346" ] || fail "tape page: $(size tape.pdf)"
grep -q '^tape  *continuous, 50 mm wide, a page as long as the label, the label turned 270, margins 2 5 2 5 mm from ' \
  <("$bin" --stocks) || fail "tape not listed"

# A continuous tape with margins at its sides (10 mm left, 5 mm right of 62):
# the 35-column label (252 pt) is scaled to the 133.2 pt between them and
# placed there, the page as long as the label so drawn and the ends.
printf '%s\n' "units mm" "page 62 0" "margins 10 2 5 2" > config/kestrova/stocks/sides.stock
"$bin" --stock sides -o sides.pdf wide.lbl || fail "the user's tape with side margins"
[ "$(size sides.pdf)" = "175.748 x 49.4038" ] || fail "sides page: $(size sides.pdf)"
read -r left top width height <<< "$(ink sides.pdf)"
[ "$left" -ge 28 ] && [ $((left + width)) -le 162 ] && [ "$width" -ge 126 ] ||
  fail "sides: ink from $left to $((left + width)) pt, not within 28.3 to 161.6"

# The README's label printer picture is the program's drawing, as its command says.
head -n 2 "$here/../../examples/addresses.csv" | "$bin" --stock DK-11209 --merge - --header --outlines --dpi 200 \
  -o picture.png "$here/../../examples/ADDRESS.LBL" || fail "drawing the README's label printer picture"
[ "$(head -c 24 picture.png | od -An -tu1)" = "$(head -c 24 "$here/../../docs/label-printer.png" | od -An -tu1)" ] ||
  fail "docs/label-printer.png is not the size of the program's drawing"
exit $failed
