# --queue and --queues against a real CUPS queue: a cupsd of the test's own
# (its own directories, on a free port of the loopback interface) with a queue "office"
# whose model keeps PDF (Generic PDF Printer of cups-filters), default paper
# Letter, and a file device. An A4 sheet sent with --queue reaches the device
# at A4 size (sent with plain lp it would be scaled onto Letter, which is
# checked too, so the test tells the two apart); a Letter sheet on an A4
# queue the other way round. An unknown queue, lp missing, and --queue with
# -o or KESTROVA_PRINTER fail before any page is drawn.
source "$(dirname "$0")/tool_lib.sh"
PATH=$PATH:/usr/sbin:/sbin
skip() { echo "SKIP: print_queue_test: $1"; exit 77; }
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

for tool in cupsd lp lpadmin lpstat; do
  command -v "$tool" > /dev/null || skip "no $tool here (Debian's cups, cups-client)"
done
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -r "$ppd" ] && [ -x /usr/lib/cups/filter/pdftopdf ] || skip "cups-filters' PDF printer model is not installed"

CUPS_DIR=$work/cups
CUPSD_PID=
stop_cupsd() {
  [ -n "$CUPSD_PID" ] || return 0
  kill "$CUPSD_PID" 2> /dev/null
  for _ in $(seq 1 100); do kill -0 "$CUPSD_PID" 2> /dev/null || break; sleep 0.05; done
  kill -KILL "$CUPSD_PID" 2> /dev/null
  CUPSD_PID=
}
trap 'stop_cupsd; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
# wait_for SECONDS COMMAND...: polls COMMAND until it holds, at most SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; sleep 0.1; done
}

# The scheduler runs filters as the user "lp" when started as root, and they
# read the spooled job: its directories must be reachable by that user.
chmod 755 "$work"
mkdir -m 755 "$CUPS_DIR" "$CUPS_DIR/spool" "$CUPS_DIR/cache" "$CUPS_DIR/state" "$CUPS_DIR/log"
mkdir -m 1777 "$CUPS_DIR/tmp" "$CUPS_DIR/out"
# A free port of the loopback interface: the listing of a queue's options
# (lpoptions -l) needs the server on a network address.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export CUPS_SERVER=127.0.0.1:$port HOME=$work
printf '%s\n' "LogLevel info" "Listen $CUPS_SERVER" "Browsing No" "BrowseLocalProtocols none" \
  "WebInterface No" "DefaultAuthType None" \
  "<Location />" "  Order allow,deny" "  Allow all" "</Location>" \
  "<Location /admin>" "  Order allow,deny" "  Allow all" "</Location>" \
  "<Policy default>" "  <Limit All>" "    Order deny,allow" "  </Limit>" "</Policy>" > "$CUPS_DIR/cupsd.conf"
printf '%s\n' "ServerRoot $CUPS_DIR" "RequestRoot $CUPS_DIR/spool" "TempDir $CUPS_DIR/tmp" \
  "CacheDir $CUPS_DIR/cache" "StateDir $CUPS_DIR/state" "AccessLog $CUPS_DIR/log/access_log" \
  "ErrorLog $CUPS_DIR/log/error_log" "PageLog $CUPS_DIR/log/page_log" "Printcap $CUPS_DIR/printcap" \
  "FileDevice Yes" > "$CUPS_DIR/cups-files.conf"
chmod 644 "$CUPS_DIR/cupsd.conf" "$CUPS_DIR/cups-files.conf"
cupsd -f -c "$CUPS_DIR/cupsd.conf" -s "$CUPS_DIR/cups-files.conf" > "$CUPS_DIR/log/cupsd.out" 2>&1 &
CUPSD_PID=$!
# Should the test be killed outright (a ctest time-out), cupsd goes once it is gone.
test_pid=$$
( while kill -0 "$test_pid" 2> /dev/null; do sleep 1; done; kill "$CUPSD_PID" ) > /dev/null 2>&1 &
runs() { lpstat -r 2> /dev/null | grep -q "is running"; }
runs_or_ended() { runs || ! kill -0 "$CUPSD_PID" 2> /dev/null; }
wait_for 30 runs_or_ended
runs || { tail -5 "$CUPS_DIR/log/error_log" 2> /dev/null; skip "the test's own cupsd did not start"; }
# office: Letter by default; a4office: the same model with A4.
lpadmin -p office -v "file://$CUPS_DIR/out/office.pdf" -P "$ppd" -E > lpadmin.out 2>&1 &&
  lpadmin -p a4office -v "file://$CUPS_DIR/out/a4office.pdf" -P "$ppd" -o PageSize=A4 -E >> lpadmin.out 2>&1 ||
  { cat lpadmin.out; skip "lpadmin could not make the test's queues"; }

# printed QUEUE COPY: waits for QUEUE's job to be done and keeps what its
# device got as COPY; the device file is moved away for the next job.
done_with() {
  [ -z "$(lpstat -W not-completed -o "$1" 2> /dev/null)" ] && [ -s "$CUPS_DIR/out/$1.pdf" ]
}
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
