# Alt-P on Define Label, Print To: an address label designed with merge
# fields, a list chosen and letter-30 pages to a PDF file chosen in the
# window and saved (after the question), F4 prints every record in order,
# each on its place of the sheet; the choice survives a restart; a set
# KESTROVA_STOCK wins over it and the window shows it; a faulty print.conf is
# named with its line in a note, the defaults are used and the file is kept
# byte for byte.
source "$(dirname "$0")/lib.sh"
command -v pdftotext > /dev/null || { echo "SKIP: poppler-utils is not installed"; exit 77; }

cd "$TT_DIR" || exit 1
mkdir work config
export SOURCE_DATE_EPOCH=1700000000
printf 'name,street,town\nAnn Lee,1 Elm St,Oslo\nBob Roe,2 Oak Rd,Rome\nCy Poe,3 Ash Ln,Lima\nDee Day,4 Fir Ct,Kyiv\n' \
  > work/addresses.csv
conf="$TT_DIR/config/kestrova/print.conf"
start() { tt_start "cd work && XDG_CONFIG_HOME='$TT_DIR/config' $1 TERM=xterm '$TT_BUILD/kestrova'"; }

start ""
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
# The label: three lines, each a merge field with room after it.
tt_keys PageUp
tt_keys C-p C-a "                    " Down Home
tt_keys C-p C-b "                    " Down Home
tt_keys C-p C-c "                    " PageDown
tt_keys M-p
tt_wait_for "═ Print To ═"
tt_wait_for "F4 prints to  : printer"
tt_keys C-y pdf Tab
tt_keys C-y addresses.pdf Tab
# F2 on the stock: the stocks with their sizes; letter-30 is the second.
tt_keys F2
tt_wait_for "letter-30   2.625 x 1 in, 3 x 10 on 8.5 x 11 in"
tt_keys Down Enter
tt_wait_for "Stock         : letter-30"
tt_keys Escape
tt_wait_for "Save these choices in print.conf for later runs?"
[ ! -e "$conf" ] || { echo "FAIL: print.conf written before the answer"; TT_FAILED=1; }
tt_keys s
tt_wait_gone "═ Print To ═"
grep -qx 'output pdf addresses.pdf' "$conf" && grep -qx 'stock letter-30' "$conf" ||
  { echo "FAIL: print.conf holds:"; cat "$conf"; TT_FAILED=1; }
tt_keys M-l
tt_wait_for "*.CSV;*.TXT"
tt_keys Enter
tt_wait_for "Does the first line name the columns?"
tt_keys y
tt_wait_for "F4:Print List"
tt_keys F4
tt_wait_for "4 labels sent to addresses.pdf."
# Every record in order, each name on its place: three across, ten down,
# 2.75 in apart across and 1 in down, from 0.1875 in and 0.5 in.
pdftotext -bbox work/addresses.pdf - 2> /dev/null |
  sed -n 's/.*xMin="\([0-9.]*\)" yMin="\([0-9.]*\)".*>\(Ann\|Bob\|Cy\|Dee\)<.*/\3 \1 \2/p' > names
places=$(awk '{ printf "%d %s\n", int(($2 - 13.5) / 198) + 3 * int(($3 - 36) / 72), $1 }' names |
  sort -n | awk '{ printf "%s@%d|", $2, $1 }')
[ "$places" = "Ann@0|Bob@1|Cy@2|Dee@3|" ] || { echo "FAIL: names on places: $places"; cat names; TT_FAILED=1; }
text=$(pdftotext -layout work/addresses.pdf - | tr -s ' ' | tr '\n' '|')
case $text in
  *"Ann Lee Bob Roe Cy Poe|1 Elm St 2 Oak Rd 3 Ash Ln|Oslo Rome Lima|"*"Dee Day|4 Fir Ct|Kyiv|"*) ;;
  *) echo "FAIL: the PDF reads: $text"; TT_FAILED=1 ;;
esac
[ "$(pdfinfo work/addresses.pdf | sed -n 's/^Page size: *//p')" = "612 x 792 pts (letter)" ] ||
  { echo "FAIL: not a Letter page"; TT_FAILED=1; }

# After a restart the window shows the choice kept. (The label typed
# before was kept when the session ended, and a note says so.)
start ""
tt_wait_for "Unsaved work was kept in"
tt_keys Escape
tt_wait_gone "Unsaved work was kept in"
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys M-p
tt_wait_for "F4 prints to  : pdf"
tt_wait_for "                 addresses.pdf"
tt_wait_for "Stock         : letter-30"
tt_not_shows "is set:" || { echo "FAIL: a variable is said to be set"; TT_FAILED=1; }

# KESTROVA_STOCK wins over the stock chosen, and the window says so.
start "KESTROVA_STOCK=a4-21"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys M-p
tt_wait_for "KESTROVA_STOCK=a4-21 is set: F4 prints pages of it."
tt_keys Escape
tt_wait_gone "═ Print To ═"
tt_wait_for "Alt-P:Print To"
tt_keys F4
tt_wait_for "10 labels sent to addresses.pdf."
[ "$(pdfinfo work/addresses.pdf | sed -n 's/^Page size: *//p')" = "595.276 x 841.89 pts (A4)" ] ||
  { echo "FAIL: KESTROVA_STOCK=a4-21 did not print A4 pages"; TT_FAILED=1; }

# A faulty print.conf: named with its line in a note, the defaults shown, and
# the file left byte for byte as it was.
printf '# mine\noutput pdf x.pdf\nfirst none\n' > "$conf"
cp "$conf" kept.conf
start ""
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys M-p
tt_wait_for "The print setup is faulty: the defaults are used."
tt_wait_for " print.conf: line 3: first needs a label's place, 1 to 99999 "
tt_keys Escape
tt_wait_for "F4 prints to  : printer"
tt_keys Escape
tt_wait_gone "═ Print To ═"
tt_not_shows "Save these choices" || { echo "FAIL: unchanged choices asked to be saved"; TT_FAILED=1; }
cmp -s "$conf" kept.conf || { echo "FAIL: the faulty print.conf was changed"; TT_FAILED=1; }

# PNG files, one per page, and a print command that takes the PDF.
printf 'output png sheet.png\nstock a4-21\ndpi 72\n' > "$conf"
tt_start "cd work && XDG_CONFIG_HOME='$TT_DIR/config' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys F4
tt_wait_for "10 labels sent to sheet.png."
# The PNG's width and height (big-endian, from byte 16): A4 at 72 dpi.
size=$(od -An -tu1 -j16 -N8 work/sheet.png 2> /dev/null |
  awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
[ "$size" = 595x842 ] || { echo "FAIL: sheet.png is $size pixels"; TT_FAILED=1; }
printf 'output command cat > piped.pdf\nstock roll\n' > "$conf"
tt_start "cd work && XDG_CONFIG_HOME='$TT_DIR/config' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys F4
tt_wait_for "10 labels sent to |cat > piped.pdf."
[ "$(pdfinfo work/piped.pdf 2> /dev/null | sed -n 's/^Pages: *//p')" = 10 ] ||
  { echo "FAIL: the command got no PDF of 10 pages"; TT_FAILED=1; }

# A page file is never written over the list it prints.
printf 'output pdf addresses.csv\nstock letter-30\n' > "$conf"
cp work/addresses.csv list.kept
tt_start "cd work && XDG_CONFIG_HOME='$TT_DIR/config' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys M-l
tt_wait_for "*.CSV;*.TXT"
tt_keys Enter
tt_wait_for "Does the first line name the columns?"
tt_keys y
tt_wait_for "F4:Print List"
tt_keys F4
tt_wait_for "No pages printed."
tt_wait_for " cannot write addresses.csv: it is also the list "
cmp -s work/addresses.csv list.kept || { echo "FAIL: the list was written over"; TT_FAILED=1; }

# A page file that cannot be written: the cause in the error box.
printf 'output pdf /dev/full\nstock letter-30\n' > "$conf"
tt_start "cd work && XDG_CONFIG_HOME='$TT_DIR/config' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys F4
tt_wait_for "No pages printed."
tt_wait_for " cannot write /dev/full: No space left on device "

# A queue without lp (cups-client): said before anything is drawn.
printf 'output queue office\nstock letter-30\n' > "$conf"
tt_start "cd work && PATH=/nonexistent XDG_CONFIG_HOME='$TT_DIR/config' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys F4
tt_wait_for "No pages printed."
tt_wait_for " lp and lpstat are missing: install the Debian package cups-client "

# A code that cannot be drawn stops F4 before anything is written: the label,
# the block and the reason in the error box.
printf 'label definition\nNumber of labels: 2\nline 1: "ABC"\n  UserA 1-3\n' |
  "$TT_BUILD/kestrova-print" --from-text - -o work/code.lbl || echo "FAIL: code.lbl"
printf 'output pdf codes.pdf\nstock letter-30\nuser-a ean13\n' > "$conf"
tt_start "cd work && XDG_CONFIG_HOME='$TT_DIR/config' TERM=xterm '$TT_BUILD/kestrova' code.lbl"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Alt-P:Print To"
tt_keys F4
tt_wait_for "No pages printed."
tt_wait_for " A code cannot be drawn: "
tt_wait_for " the User A block at line 1, column 1: "
tt_wait_for 'EAN-13 cannot hold "ABC"'
[ ! -e work/codes.pdf ] || { echo "FAIL: a refused code wrote the PDF"; TT_FAILED=1; }
tt_done
