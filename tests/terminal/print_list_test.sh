# Alt-L on Define Label chooses a list in the file picker (*.csv, *.txt) and
# asks whether its first line names the columns; F4 then prints one label per
# record through the list run of kestrova-print --merge, and the legend says
# "F4:Print List". A bad record stops the run with its line in the error box
# and nothing printed; values cut to fit are counted in the note at the end;
# Alt-L with a list chosen offers to clear it, and F4 prints the label again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
# 3 labels of 2 lines, 12 wide: field 1 has 7 cells after "Name:", field 2 5.
label name.lbl '\003\000\002\001\014\000\000\001\001\000\000\000' 'Name:\001      ' '\002    #\016   '
printf 'name,town\nAnn,Oslo\nBob,Rome\n"Cy, Jr",Lima\nDee,Kyiv\n' > people.csv
printf 'Ann,Oslo\nBartholomew,Rome\nCy,Constantinople\n' > cut.csv
printf 'Ann,Oslo\nBob,Rome\n"Cy,Lima\n' > bad.csv
printf 'not a list\n' > notes.doc
"$TT_BUILD/kestrova-print" --merge people.csv --header -o tool.prn name.lbl || echo "FAIL: kestrova-print --merge"

tt_start "KESTROVA_PRINTER='$TT_DIR/out.prn' '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 3
tt_wait_for "F4:Print  F5:"

# The picker lists the lists only; Esc there keeps none.
tt_keys M-l
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_shows "notes.doc" && { echo "FAIL: the picker lists a .doc file"; TT_FAILED=1; }
tt_keys Escape
tt_wait_gone "$TT_DIR/*.CSV;*.TXT"
tt_shows "F4:Print List" && { echo "FAIL: Esc in the picker chose a list"; TT_FAILED=1; }

# people.csv with its header line: every record, in order, as the tool prints it.
tt_keys M-l
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_keys Down Down Enter
tt_wait_for "Does the first line name the columns?"
tt_keys y
tt_wait_for "F4:Print List"
tt_keys F4
tt_wait_for "4 labels sent to $TT_DIR/out.prn."
printed=$(tr -d '\r' < out.prn | grep -o 'Name:[A-Za-z ,]*' | tr '\n' '|')
[ "$printed" == "Name:Ann    |Name:Bob    |Name:Cy, Jr |Name:Dee    |" ] ||
  { echo "FAIL: the records printed as: $printed"; TT_FAILED=1; }
grep -q 'Oslo' out.prn && grep -q 'Kyiv' out.prn || { echo "FAIL: field 2 not printed"; TT_FAILED=1; }
cmp -s out.prn tool.prn || { echo "FAIL: F4's list run differs from kestrova-print --merge"; TT_FAILED=1; }
tt_wait_gone "4 labels sent to"

# A list with values too long for their fields: the note counts them, and
# names the first one's line and field, until Esc.
rm -f out.prn
tt_keys M-l
tt_wait_for "F4 prints a label for each record of people.csv."
tt_keys o
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_keys Down Enter
tt_wait_for "Does the first line name the columns?"
tt_keys n
tt_wait_for "F4:Print List"
tt_keys F4
tt_wait_for "3 labels sent to $TT_DIR/out.prn."
tt_wait_for "2 values were cut to fit their fields, the first on line 2 (field 1)"
grep -q 'Name:Barthol' out.prn || { echo "FAIL: the cut value was not printed cut"; TT_FAILED=1; }
tt_keys Escape
tt_wait_gone "values were cut"

# A bad record: its line in the error box, and nothing printed.
rm -f out.prn
tt_keys M-l
tt_wait_for "F4 prints a label for each record of cut.csv."
tt_keys o
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_keys Enter
tt_wait_for "Does the first line name the columns?"
tt_keys n
tt_keys F4
tt_wait_for "No labels printed."
tt_wait_for "Line 3: "
tt_wait_for "List: $TT_DIR/bad.csv"
[ ! -s out.prn ] || { echo "FAIL: a bad list printed"; TT_FAILED=1; }
tt_keys Escape
tt_wait_gone "No labels printed."

# A list of nothing but its header line: said, and nothing printed.
printf 'name,town\n' > empty.csv
tt_keys M-l
tt_wait_for "F4 prints a label for each record of bad.csv."
tt_keys o
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_keys Down Down Enter
tt_wait_for "Does the first line name the columns?"
tt_keys y
tt_keys F4
tt_wait_for "The list has no records."
[ ! -s out.prn ] || { echo "FAIL: a list of no records printed"; TT_FAILED=1; }
tt_keys Escape
tt_wait_gone "The list has no records."

# Cleared: F4 prints the label itself again.
tt_keys M-l
tt_wait_for "F4 prints a label for each record of empty.csv."
tt_keys c
tt_wait_gone "F4:Print List"
tt_wait_for "F4:Print  F5:"
tt_keys F4
tt_wait_for "3 labels sent to $TT_DIR/out.prn."
[ "$(grep -c 'Name:' out.prn)" == 3 ] || { echo "FAIL: the label was not printed after clearing"; TT_FAILED=1; }

# Onto a letter-30 sheet as a PDF (KESTROVA_STOCK): every record in order in
# the places of the sheet, the same PDF kestrova-print --merge makes.
if command -v pdftotext > /dev/null; then
  export SOURCE_DATE_EPOCH=1700000000
  "$TT_BUILD/kestrova-print" --merge people.csv --header --stock letter-30 -o tool.pdf name.lbl ||
    echo "FAIL: kestrova-print --merge --stock"
  tt_start "SOURCE_DATE_EPOCH=1700000000 KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='$TT_DIR/out.pdf' '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_load_label 3
  tt_keys M-l
  tt_wait_for "$TT_DIR/*.CSV;*.TXT"
  tt_keys Down Down Down Enter
  tt_wait_for "Does the first line name the columns?"
  tt_keys y
  tt_wait_for "F4:Print List"
  tt_keys F4
  tt_wait_for "4 labels sent to $TT_DIR/out.pdf."
  cmp -s out.pdf tool.pdf || { echo "FAIL: F4's list PDF differs from kestrova-print's"; TT_FAILED=1; }
  text=$(pdftotext -layout out.pdf - | tr -s ' ' | tr '\n' '|')
  case $text in
    "Name:Ann Name:Bob Name:Cy, Jr|Oslo #1 Rome #2 Lima #3|"*"Name:Dee|Kyiv #4|"*) ;;
    *) echo "FAIL: the list's PDF reads: $text"; TT_FAILED=1 ;;
  esac
else
  echo "note: pdftotext missing, the PDF case was left out"
fi

# The printer destination is the list itself: refused before a byte is written.
tt_start "KESTROVA_PRINTER='$TT_DIR/people.csv' '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 3
tt_keys M-l
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_keys Down Down Down Enter
tt_wait_for "Does the first line name the columns?"
tt_keys y
tt_keys F4
tt_wait_for "Printer output would go into the list."
cmp -s people.csv <(printf 'name,town\nAnn,Oslo\nBob,Rome\n"Cy, Jr",Lima\nDee,Kyiv\n') ||
  { echo "FAIL: printing wrote into the list"; TT_FAILED=1; }
tt_done
