# F4 with KESTROVA_STOCK: the labels go to the destination as a PDF of that
# stock, the same bytes kestrova-print makes of the run; an unknown stock and
# a missing font are reported in the error box with their cause; Esc stops a
# run with a whole PDF of the labels sent.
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
text=$(pdftotext -layout f4.pdf - | tr -s ' ' | tr '\n' '|')
case $text in
  "Kestrova tag Kestrova tag Kestrova tag|No. 1 No. 2 No. 3|"*"Kestrova tag|No. 4|"*) ;;
  *) echo "FAIL: F4's PDF reads: $text"; TT_FAILED=1 ;;
esac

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
tt_done
