# F4 from a list onto pages (KESTROVA_STOCK) keeps every character of the
# list, Polish, Greek and Cyrillic among them, in the PDF's text; F4 to the
# character printer prints "?" for those code page 437 lacks.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
command -v pdftotext > /dev/null || { echo "SKIP: poppler-utils is not installed"; exit 77; }

cd "$TT_DIR" || exit 1
export SOURCE_DATE_EPOCH=1700000000
# 3 labels of 2 lines, 12 wide: field 1 on the first line, field 2 on the second.
label name.lbl '\003\000\002\001\014\000\000\001\001\000\000\000' '\001           ' '\002           '
printf '%s\n' 'Łódź,Ζωή' 'Ødegård,Жуков' > names.csv

tt_start "KESTROVA_STOCK=roll KESTROVA_PRINTER='$TT_DIR/f4.pdf' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 3
tt_keys M-l
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_keys Enter
tt_wait_for "Does the first line name the columns?"
tt_keys n
tt_wait_for "F4:Print List"
tt_keys F4
tt_wait_for "2 labels sent to $TT_DIR/f4.pdf."
text=$(pdftotext f4.pdf - | tr -s ' \n\f' '|')
[ "$text" = "Łódź|Ζωή|Ødegård|Жуков|" ] || { echo "FAIL: F4's pages read: $text"; TT_FAILED=1; }

tt_start "KESTROVA_PRINTER='$TT_DIR/out.prn' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 3
tt_keys M-l
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_keys Enter
tt_wait_for "Does the first line name the columns?"
tt_keys n
tt_wait_for "F4:Print List"
tt_keys F4
tt_wait_for "2 labels sent to $TT_DIR/out.prn."
printed=$(tr -d '\r' < out.prn | tr -s ' \n' '|')
[ "$printed" = "$(printf '?\242d?|???|?deg\206rd|?????|')" ] ||
  { echo "FAIL: the printer got: $(od -c out.prn | head -5)"; TT_FAILED=1; }
tt_done
