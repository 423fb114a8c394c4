# `make run` on a machine without a printer and without KESTROVA_PRINTER: it
# says once, before the screen starts, that printing goes to a file, and F4
# prints into that file. Skipped where a printer device exists.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

if [ -e /dev/usb/lp0 ] || [ -e /dev/lp0 ]; then
  echo "SKIP: this machine has a printer device; make run prints to it"; exit 77
fi
command -v make > /dev/null || { echo "SKIP: make is not installed"; exit 77; }
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
unset KESTROVA_PRINTER

cd "$TT_DIR" || exit 1
# `make run` starts the program in the source directory: F4 prints the label
# it starts with (10 labels of 6 empty lines of width 35, 2 lines between).
label start.lbl '\012\000\006\001\043\002\000\000\000\000\000\000'
"$TT_BUILD/kestrova-print" -o start.prn start.lbl || { echo "FAIL: kestrova-print"; exit 1; }

message="No printer found: printing goes to $TT_DIR/printer.out"
tt_start "make -s --no-print-directory -C '$source_dir' run BUILD='$TT_BUILD' PRINTER_OUT='$TT_DIR/printer.out'"
TT_TIMEOUT=60 tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys F4
tt_wait_for "10 labels sent to $TT_DIR/printer.out."
tt_wait_gone "10 labels sent to"
cmp -s printer.out start.prn || { echo "FAIL: F4 did not print into the file"; TT_FAILED=1; }
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys End Enter
tt_expect_exit 0
tt_wait_for "$message"
[ "$(tt_screen | grep -cF "$message")" = 1 ] || { echo "FAIL: the message is not there once:"; tt_screen; TT_FAILED=1; }
tt_done
