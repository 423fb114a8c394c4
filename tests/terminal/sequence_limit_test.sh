# F4 and Shift-F4 on Define Label refuse a run whose sequence numbers would
# pass 2147483647 (they would wrap to negative numbers cut short): the error
# box names the first label that would, and nothing is printed or shown. With
# KESTROVA_STOCK a sheet numbers each label whole, which moves that label. A
# run that ends on the largest number prints.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
# 2 labels side by side, a number on each of 2 lines, from 2147483646: the
# row numbers line 1 of both labels, then line 2, so label 1's second number
# is the first past the largest; on a sheet, label 2's first.
label two.src '\002\000\002\002\004\000\000\000\376\377\377\177' '\016   ' '\016   '
# The same, 1 label: its two numbers end on the largest.
label one.src '\001\000\002\002\004\000\000\000\376\377\377\177' '\016   ' '\016   '

# refused COUNT KEY LABEL [ENVIRONMENT]: loads the label file of COUNT labels,
# presses KEY and expects the box naming LABEL.
refused() {
  tt_start "${4:-} KESTROVA_PRINTER='$TT_DIR/out.prn' '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_load_label "$1"
  tt_keys "$2"
  tt_wait_for " Label #$3 would be numbered past 2147483647.  Press ESC. "
  tt_wait_for " Nothing was printed: lower the Start # for Sequence or the "
  tt_keys Escape
  tt_wait_gone "Press ESC."
  tt_wait_for "F4:Print"
  tt_keys Escape
  tt_wait_for "Version 5.01."
  tt_keys e
  tt_expect_exit 0
  [ ! -e out.prn ] || { echo "FAIL: $2 printed $(od -c out.prn | head -3)"; TT_FAILED=1; rm -f out.prn; }
}

cp two.src LABEL.LBL
refused 2 F4 1
refused 2 S-F4 1
refused 2 F4 2 KESTROVA_STOCK=letter-30

# One label ends on the largest number: it prints, numbered to the end.
cp one.src LABEL.LBL
tt_start "KESTROVA_PRINTER='$TT_DIR/out.prn' '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 1
tt_keys F4
tt_wait_for "1 label sent to $TT_DIR/out.prn."
[ "$(cat out.prn)" = "$(printf '2147483646\016   \r\n2147483647\016   \r\n')" ] ||
  { echo "FAIL: one label"; od -c out.prn; TT_FAILED=1; }
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_expect_exit 0
tt_done
