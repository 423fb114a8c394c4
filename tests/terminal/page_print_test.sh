# F4 with KESTROVA_STOCK: the labels go to the destination as a PDF of that
# stock, the same bytes kestrova-print makes of the run, and a file holds the
# last run's PDF alone; an unknown stock, a missing font, a bad
# SOURCE_DATE_EPOCH, a FIFO nobody reads and a run of no labels are reported
# in the error box with their cause; Esc stops a run with a whole PDF of the
# labels sent; SIGTERM mid-run leaves the file as it was.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
command -v pdftotext > /dev/null || { echo "SKIP: poppler-utils is not installed"; exit 77; }

cd "$TT_DIR" || exit 1
export SOURCE_DATE_EPOCH=1700000000
# 4 labels, 2 lines of width 12, numbered from 1 in one column.
label tag.lbl '\004\000\002\001\014\000\000\001\001\000\000\000' 'Kestrova tag' 'No. \016'
"$TT_BUILD/kestrova-print" --stock letter-30 -o tool.pdf tag.lbl || { echo "FAIL: kestrova-print"; exit 1; }

tt_start "KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='$TT_DIR/f4.pdf' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 4
tt_keys F4
tt_wait_for "4 labels sent to $TT_DIR/f4.pdf."
cmp -s f4.pdf tool.pdf || { echo "FAIL: F4's PDF differs from kestrova-print's"; TT_FAILED=1; }
# A second run replaces the file with its own whole PDF, never adds to it.
tt_wait_gone "4 labels sent to"
tt_keys F4
tt_wait_for "4 labels sent to $TT_DIR/f4.pdf."
cmp -s f4.pdf tool.pdf || { echo "FAIL: the second F4 did not replace the PDF"; TT_FAILED=1; }
text=$(pdftotext -layout f4.pdf - | tr -s ' ' | tr '\n' '|')
case $text in
  "Kestrova tag Kestrova tag Kestrova tag|No. 1 No. 2 No. 3|"*"Kestrova tag|No. 4|"*) ;;
  *) echo "FAIL: F4's PDF reads: $text"; TT_FAILED=1 ;;
esac

# A FIFO that nobody reads is no printer: said at once, as for printer bytes.
mkfifo f4.fifo
tt_start "KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='$TT_DIR/f4.fifo' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 4
tt_keys F4
tt_wait_for "No such printer."
tt_wait_for "File: $TT_DIR/f4.fifo"

# A bad SOURCE_DATE_EPOCH: the box names it, and nothing is printed.
rm -f f4.pdf
tt_start "SOURCE_DATE_EPOCH=1e9 KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='$TT_DIR/f4.pdf' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 4
tt_keys F4
tt_wait_for "No pages printed."
tt_wait_for " SOURCE_DATE_EPOCH=1e9 is no date: "
[ ! -e f4.pdf ] || { echo "FAIL: a bad SOURCE_DATE_EPOCH printed"; TT_FAILED=1; }

# An unknown stock: the error box names it, and nothing is printed.
rm -f f4.pdf
tt_start "KESTROVA_STOCK=letter-31 KESTROVA_PRINTER='$TT_DIR/f4.pdf' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 4
tt_keys F4
tt_wait_for "No pages printed."
tt_wait_for ' KESTROVA_STOCK=letter-31 '
tt_wait_for ' unknown stock "letter-31" (kestrova-print --stocks lists them) '
[ ! -s f4.pdf ] || { echo "FAIL: an unknown stock printed"; TT_FAILED=1; }

# No labels: the box says so, and no blank page is printed.
printf 'label definition\nNumber of labels: 0\nline 1: "None"\n' |
  "$TT_BUILD/kestrova-print" --from-text - -o zero.lbl || echo "FAIL: zero.lbl"
rm -f f4.pdf
tt_start "KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='$TT_DIR/f4.pdf' TERM=xterm '$TT_BUILD/kestrova' zero.lbl"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Number of labels     : 0 "
tt_keys F4
tt_wait_for "No pages printed."
tt_wait_for " The Number of labels is 0. "
[ ! -e f4.pdf ] || { echo "FAIL: no labels printed a page"; TT_FAILED=1; }

# No font: the box names the package to install.
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' > nofonts.conf
tt_start "FONTCONFIG_FILE='$TT_DIR/nofonts.conf' KESTROVA_STOCK=a4-21 KESTROVA_PRINTER='$TT_DIR/f4.pdf' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 4
tt_keys F4
tt_wait_for " the font DejaVu Sans Mono is missing: "
tt_wait_for " install the Debian package fonts-dejavu-core "
[ ! -s f4.pdf ] || { echo "FAIL: pages printed without the font"; TT_FAILED=1; }

# Italics with the core fonts alone: printed, slanted from the upright face,
# and a note names the package of the real face.
dejavu=/usr/share/fonts/truetype/dejavu
mkdir core-fonts
ln -s "$dejavu/DejaVuSansMono.ttf" "$dejavu/DejaVuSansMono-Bold.ttf" core-fonts/
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
  "$TT_DIR/core-fonts" "$TT_DIR/font-cache" > core.conf
printf 'label definition\nNumber of labels: 1\nline 1: "Slanted"\n  Italics 1-7\n' |
  "$TT_BUILD/kestrova-print" --from-text - -o slant.lbl || echo "FAIL: slant.lbl"
tt_start "FONTCONFIG_FILE='$TT_DIR/core.conf' KESTROVA_STOCK=roll KESTROVA_PRINTER='$TT_DIR/slant.pdf' TERM=xterm '$TT_BUILD/kestrova' slant.lbl"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys F4
tt_wait_for " Italics were drawn slanted: the oblique font is missing. "
tt_wait_for " Install the Debian package fonts-dejavu-extra for it. "
pdftotext slant.pdf - 2> /dev/null | grep -q Slanted || { echo "FAIL: the italic label was not printed"; TT_FAILED=1; }
# Esc stops the run once the sheet begun is full: the PDF is whole, and the
# window says how many labels went out, 30 to a page.
label many.lbl '\017\047\001\001\014\000\000\004\001\000\000\000' 'Label \016'
TT_TIMEOUT=60
tt_start "KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='|while :; do head -c 8192 > chunk; [ -s chunk ] || break; cat chunk >> job.part; sleep 0.2; done; mv job.part job.pdf' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys F2
tt_wait_for " $TT_DIR/*.LBL "
tt_keys Enter
tt_wait_for "Number of labels     : 9999 "
tt_keys F4
tt_wait_for "Printing label #"
tt_keys Escape
tt_wait_for "Stopped: "
sent=$(tt_screen | grep -o 'Stopped: [0-9]* of 9999' | grep -o '[0-9]* of' | grep -o '[0-9]*')
job_done() { [ -f job.pdf ]; }
tt_poll job_done || { echo "FAIL: the stopped job did not end"; TT_FAILED=1; }
[ -n "$sent" ] && [ "$sent" -lt 9999 ] && [ $((sent % 30)) = 0 ] &&
  [ "$(pdfinfo job.pdf 2>/dev/null | sed -n 's/^Pages: *//p')" = $((sent / 30)) ] ||
  { echo "FAIL: Esc: $sent labels said sent, the PDF has $(pdfinfo job.pdf 2>&1 | grep -i pages)"; TT_FAILED=1; }

# SIGTERM in the middle of a run into a file: the old file stays whole and no
# part of the new one is left. The run is caught (stopped) as soon as its
# temporary file beside the destination appears.
echo old > big.pdf
TT_TIMEOUT=60
tt_start "KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='$TT_DIR/big.pdf' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 9999
pid=$(tt_pid)
tt_keys F4
caught=
for _ in $(seq 1 3000); do
  compgen -G ".big.pdf.*" > /dev/null && kill -STOP "$pid" && caught=1 && break
  sleep 0.01
done
if [ -n "$caught" ] && compgen -G ".big.pdf.*" > /dev/null; then
  kill -TERM "$pid"
  kill -CONT "$pid"
  gone() { ! kill -0 "$pid" 2> /dev/null; }
  tt_poll gone || { echo "FAIL: SIGTERM did not end the run"; TT_FAILED=1; }
  [ "$(cat big.pdf)" = old ] || { echo "FAIL: SIGTERM mid-run changed the file"; TT_FAILED=1; }
  ! compgen -G ".big.pdf.*" > /dev/null || { echo "FAIL: SIGTERM left the temporary file"; TT_FAILED=1; }
else
  echo "FAIL: the run into big.pdf was not caught in its middle"; TT_FAILED=1
fi
tt_done
