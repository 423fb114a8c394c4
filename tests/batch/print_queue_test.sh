# --queue and --queues against a real CUPS queue: a cupsd of the test's own
# (its own directories, on a free port of the loopback interface) with a queue "office"
# whose model keeps PDF (Generic PDF Printer of cups-filters), default paper
# Letter, and a file device. An A4 sheet sent with --queue reaches the device
# at A4 size (sent with plain lp it would be scaled onto Letter, which is
# checked too, so the test tells the two apart); a Letter sheet on an A4
# queue the other way round. An unknown queue, lp missing, and --queue with
# -o or KESTROVA_PRINTER fail before any page is drawn.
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

# --queues: both queues with their default media.
"$bin" --queues > queues.txt 2> err.txt || fail "--queues: $(cat err.txt)"
grep -q '^office  *default media Letter$' queues.txt && grep -q '^a4office  *default media A4$' queues.txt ||
  fail "--queues: $(cat queues.txt)"

# A4 on the Letter queue, with --queue: A4 at A4 size.
"$bin" --stock a4-21 --queue office sheet.lbl > out.txt 2> err.txt || fail "--queue office: $(cat err.txt)"
if printed office a4.pdf; then
  near "$(size a4.pdf)" 595.3 841.9 || fail "A4 on the Letter queue came out $(size a4.pdf)"
fi
# ... and the same sheet through plain lp, as before --queue: shrunk onto Letter.
KESTROVA_PRINTER='|lp -d office' "$bin" --stock a4-21 sheet.lbl > out.txt 2> err.txt || fail "plain lp: $(cat err.txt)"
if printed office plain.pdf; then
  near "$(size plain.pdf)" 612 792 || fail "plain lp: $(size plain.pdf), not Letter (does the queue not scale?)"
fi
# Letter on the A4 queue: Letter.
"$bin" --stock letter-30 --queue a4office sheet.lbl > out.txt 2> err.txt || fail "--queue a4office: $(cat err.txt)"
if printed a4office letter.pdf; then
  near "$(size letter.pdf)" 612 792 || fail "Letter on the A4 queue came out $(size letter.pdf)"
fi

# An unknown queue: one line, exit 1, no job.
"$bin" --stock a4-21 --queue nosuch sheet.lbl > out.txt 2> err.txt; rc=$?
[ "$rc" = 1 ] && [ "$(wc -l < err.txt)" = 1 ] && grep -q "no print queue nosuch" err.txt ||
  fail "unknown queue: exit $rc, $(cat err.txt)"
exit $failed
