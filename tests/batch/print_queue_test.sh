# --queue and --queues against a real CUPS queue: a cupsd of the test's own
# (its own directories, on a free port of the loopback interface) with a queue "office"
# whose model keeps PDF (Generic PDF Printer of cups-filters), default paper
# Letter, and a file device. An A4 sheet sent with --queue reaches the device
# at A4 size (sent with plain lp it would be scaled onto Letter, which is
# checked too, so the test tells the two apart); a Letter sheet on an A4
# queue the other way round, the labels' outlines where the sheet has them.
# A queue whose PPD has wide margins gets the label within them; a queue
# named with its server (NAME@HOST) is found there. An unknown
# queue, lp missing, and --queue with -o or KESTROVA_PRINTER fail before any
# page is drawn.
source "$(dirname "$0")/tool_lib.sh"
skip() { echo "SKIP: print_queue_test: $1"; exit 77; }
source "$here/cups_lib.sh"
command -v pdfinfo > /dev/null && command -v python3 > /dev/null || skip "poppler-utils or python3 is not installed"
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000

{ echo "label definition"; printf '%s\n' "Number of labels: 3" "Height of labels: 2" "Width of labels: 20" \
  "Space Between labels: 0" 'line 1: "Queued"'; } > sheet.txt
"$bin" --from-text sheet.txt -o sheet.lbl || fail "building sheet.lbl"

# Usage errors and a missing lp need no print server: exit STATUS, the line.
while IFS='#' read -r what status expected env args; do
  # shellcheck disable=SC2086
  env $env "$bin" $args sheet.lbl > out.txt 2> err.txt; rc=$?
  [ "$rc" = "$status" ] || fail "$what: exit $rc, not $status"
  grep -qF -- "$expected" err.txt || fail "$what: $(cat err.txt)"
  [ "$(wc -l < err.txt)" -le 2 ] || fail "$what: more than a line and the usage hint: $(cat err.txt)"
done << 'CASES'
--queue with -o#2#--queue sends the pages to the queue: -o not wanted#X=1#--queue office -o out.pdf
--queue with KESTROVA_PRINTER#2#--queue does not go with KESTROVA_PRINTER#KESTROVA_PRINTER=|lp#--queue office
--queue with PNG pages#2#--queue sends PDF pages, not png#X=1#--queue office --pages png
lp missing#1#lp and lpstat are missing: install the Debian package cups-client#PATH=/nonexistent#--queue office
CASES
[ ! -e out.pdf ] || fail "a refused --queue wrote out.pdf"

ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -r "$ppd" ] && [ -x /usr/lib/cups/filter/pdftopdf ] || skip "cups-filters' PDF printer model is not installed"
start_cupsd
# office: Letter by default; a4office: the same model with A4.
lpadmin -p office -v "file://$CUPS_DIR/out/office.pdf" -P "$ppd" -E > lpadmin.out 2>&1 &&
  lpadmin -p a4office -v "file://$CUPS_DIR/out/a4office.pdf" -P "$ppd" -o PageSize=A4 -E >> lpadmin.out 2>&1 ||
  { cat lpadmin.out; skip "lpadmin could not make the test's queues"; }

# printed QUEUE COPY: waits for QUEUE's job to be done and keeps what its
# device got as COPY; the device file is moved away for the next job.
done_with() { queue_done "$1" && [ -s "$CUPS_DIR/out/$1.pdf" ]; }
printed() {
  wait_for 60 done_with "$1" || { fail "$1: no job done in 60 s"; tail -5 "$CUPS_DIR/log/error_log"; return 1; }
  mv "$CUPS_DIR/out/$1.pdf" "$2"
}
size() { pdfinfo "$1" 2> /dev/null | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p' | head -n 1; }
near() {  # near "W x H" W H: within a point
  python3 -c "import sys; w, _, h = sys.argv[1].split(); sys.exit(abs(float(w) - $2) > 1 or abs(float(h) - $3) > 1)" "$1"
}
# edges FILE: the inked box of page 1 (outlines too), read at 300 dpi:
# "LEFT TOP RIGHT BOTTOM" in points from the page's top-left corner.
edges() {
  pdftoppm -gray -r 300 -f 1 -l 1 "$1" > page.pgm
  python3 - << 'PY'
data = open("page.pgm", "rb").read()
fields = data.split(maxsplit=4)
w, h = int(fields[1]), int(fields[2])
pixels = fields[4][-w * h:]
rows = [y for y in range(h) if min(pixels[y * w:(y + 1) * w]) < 200]
columns = [x for x in range(w) if min(pixels[x::w]) < 200]
point = 72 / 300
print("%.1f %.1f %.1f %.1f" % (columns[0] * point, rows[0] * point, (columns[-1] + 1) * point, (rows[-1] + 1) * point)
      if rows else "none")
PY
}
# at "L T R B" L T R B: each edge within a point.
at() {
  python3 -c "import sys; got = sys.argv[1].split(); sys.exit(len(got) != 4 or any(abs(float(g) - float(w)) > 1 for g, w in zip(got, sys.argv[2:])))" "$@"
}

# --queues: both queues with their default media.
"$bin" --queues > queues.txt 2> err.txt || fail "--queues: $(cat err.txt)"
grep -q '^office  *default media Letter$' queues.txt && grep -q '^a4office  *default media A4$' queues.txt ||
  fail "--queues: $(cat queues.txt)"

# A4 on the Letter queue, with --queue: A4 at A4 size, its labels' outlines
# where the sheet has them (the first at 7.25 x 15.15 mm, the last ending at
# 202.75 x 281.85 mm).
"$bin" --stock a4-21 --outlines --queue office sheet.lbl > out.txt 2> err.txt || fail "--queue office: $(cat err.txt)"
if printed office a4.pdf; then
  near "$(size a4.pdf)" 595.3 841.9 || fail "A4 on the Letter queue came out $(size a4.pdf)"
  at "$(edges a4.pdf)" 20.55 42.94 574.72 798.95 || fail "A4 on the Letter queue: outlines at $(edges a4.pdf)"
fi
# ... and the same sheet through plain lp, as before --queue: shrunk onto Letter.
KESTROVA_PRINTER='|lp -d office' "$bin" --stock a4-21 sheet.lbl > out.txt 2> err.txt || fail "plain lp: $(cat err.txt)"
if printed office plain.pdf; then
  near "$(size plain.pdf)" 612 792 || fail "plain lp: $(size plain.pdf), not Letter (does the queue not scale?)"
fi
# Letter on the A4 queue: Letter, the outlines from 0.1875 x 0.5 in to
# 8.3125 x 10.5 in.
"$bin" --stock letter-30 --outlines --queue a4office sheet.lbl > out.txt 2> err.txt ||
  fail "--queue a4office: $(cat err.txt)"
if printed a4office letter.pdf; then
  near "$(size letter.pdf)" 612 792 || fail "Letter on the A4 queue came out $(size letter.pdf)"
  at "$(edges letter.pdf)" 13.5 36 598.5 756 || fail "Letter on the A4 queue: outlines at $(edges letter.pdf)"
fi

# A queue whose PPD keeps an inch clear all round an A6 page: a 35-column
# label (252 pt) on a card of that size is placed and scaled within it (153
# pt wide), where on the card alone it would run from edge to edge; the job
# asks for the PPD's own A6.
sed 's|^\*ImageableArea A6/A6: .*|*ImageableArea A6/A6: "72 72 225 348"|' "$ppd" > margins.ppd
lpadmin -p margins -v "file://$CUPS_DIR/out/margins.pdf" -P margins.ppd -E > lpadmin.out 2>&1 ||
  { cat lpadmin.out; fail "lpadmin could not make the queue margins"; }
mkdir -p config/kestrova/stocks
printf '%s\n' "units mm" "page 105 148" "label 105 148" "grid 1 1" > config/kestrova/stocks/card.stock
{ echo "label definition"; printf '%s\n' "Number of labels: 1" "Height of labels: 1" "Width of labels: 35" \
  "Space Between labels: 0" "line 1: \"$(printf '%35s' '' | tr ' ' X)\""; } > wide.txt
"$bin" --from-text wide.txt -o wide.lbl || fail "building wide.lbl"
"$bin" --stock card --queue margins wide.lbl > out.txt 2> err.txt || fail "--queue margins: $(cat err.txt)"
if printed margins card.pdf; then
  near "$(size card.pdf)" 297.6 419.5 || fail "the card came out $(size card.pdf)"
  read -r left top right bottom <<< "$(edges card.pdf)"
  python3 -c "import sys; l, r = map(float, sys.argv[1:]); sys.exit(not (l >= 71 and r <= 227 and r - l >= 145))" \
    "$left" "$right" || fail "the card's label within the PPD's margins: ink from $left to $right pt"
fi

# The Letter queue named with its server, NAME@HOST:PORT, with no
# CUPS_SERVER to find it by: the same A4 sheet at A4 size.
env -u CUPS_SERVER "$bin" --stock a4-21 --queue "office@$CUPS_SERVER" sheet.lbl > out.txt 2> err.txt ||
  fail "--queue office@$CUPS_SERVER: $(cat err.txt)"
if printed office host.pdf; then
  near "$(size host.pdf)" 595.3 841.9 || fail "A4 on office@$CUPS_SERVER came out $(size host.pdf)"
fi

# An unknown queue: one line, exit 1, no job.
"$bin" --stock a4-21 --queue nosuch sheet.lbl > out.txt 2> err.txt; rc=$?
[ "$rc" = 1 ] && [ "$(wc -l < err.txt)" = 1 ] && grep -q "no print queue nosuch" err.txt ||
  fail "unknown queue: exit $rc, $(cat err.txt)"
exit $failed
