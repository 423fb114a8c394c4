# F4 to a file destination that is the label file just loaded, or the printer
# file loaded at start-up (here by another name), is refused with an error box
# and writes nothing; to another file the same label prints.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1
label ship.lbl '\002\000\001\001\005\000\000\000\000\000\000\000' 'Ship '
zeros 165 > DEFAULT.PRN
ln -s DEFAULT.PRN printer.link
cp ship.lbl ship.orig
cp DEFAULT.PRN default.orig

# print DESTINATION MESSAGE: F2 loads ship.lbl, then F4; MESSAGE is the error
# box expected, or empty for a print.
print() {
  tt_start "KESTROVA_PRINTER='$1' '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_load_label 2
  tt_wait_gone " $TT_DIR/*.LBL "
  tt_keys F4
  if [ -n "$2" ]; then
    tt_wait_for " $2  Press ESC. "
    tt_keys Escape
    tt_wait_gone "Press ESC."
  fi
  tt_wait_for "F4:Print"
  tt_keys Escape
  tt_wait_for "Version 5.01."
  tt_keys e
  tt_expect_exit 0
}

print "$TT_DIR/ship.lbl" "Printer output would go into the label file."
print printer.link "Printer output would go into the printer file."
cmp -s ship.lbl ship.orig || { echo "FAIL: the label file was written"; TT_FAILED=1; }
cmp -s DEFAULT.PRN default.orig || { echo "FAIL: the printer file was written"; TT_FAILED=1; }

print out.prn ""
[ "$(cat out.prn)" = "$(printf 'Ship \r\nShip \r\n')" ] || { echo "FAIL: the print to out.prn"; od -c out.prn; TT_FAILED=1; }
tt_done
