# Printer Setup through the real program from the main menu, in a temporary
# directory: typing bytes, the beep on a refused value, the cursor shape in
# insert and overwrite mode, F3 saving under a typed name, the codes kept in
# the record after Esc, F4, F2 listing the directory's printer files and
# loading the chosen one, the error box for a short file, and F1 on a row.
# The program runs under script(1), which logs every byte it sends: the bell
# and the cursor-shape controls are read from that log.
source "$(dirname "$0")/lib.sh"

LOG="$TT_DIR/out.log"

bells() { tr -cd '\a' < "$LOG" | wc -c; }
bells_are() { [ "$(bells)" -eq "$1" ]; }

# The last cursor-style control (DECSCUSR) the program sent: 2 block, 4 underline.
cursor_style() { grep -ao $'\e\\[[0-9] q' "$LOG" | tail -1 | tr -dc '0-9'; }
cursor_style_is() { [ "$(cursor_style)" = "$1" ]; }
tt_expect_cursor_style() {
  tt_poll cursor_style_is "$1" && return 0
  echo "FAIL: cursor style $(cursor_style), expected $1 ($2)"; TT_FAILED=1
}

# Printer files to list next to the one the test saves, a short one, and a
# label file the printer picker must not list.
{ printf '\002\033\055'; head -c 162 /dev/zero; } > "$TT_DIR/OTHER.PRN"
head -c 100 /dev/zero > "$TT_DIR/SHORT.PRN"
head -c 1986 /dev/zero > "$TT_DIR/NOTES.LBL"

tt_start "script -qfec '$TT_BUILD/kestrova' '$LOG'"
tt_wait_for "Version 5.01."
tt_keys Down Enter
tt_wait_for "Kestrova Printer Setup"
tt_expect_row 3 "$(grid_row "Emphasis On")"

# The field starts in insert mode with a block cursor; Ins switches to
# overwrite with an underline and back.
tt_expect_cursor_style 2 "insert mode on entry"
tt_keys IC
tt_expect_cursor_style 4 "overwrite mode after Ins"
tt_keys IC
tt_expect_cursor_style 2 "insert mode after Ins again"

# Digits enter from the right; Enter moves to the next byte.
tt_keys 2 7
tt_expect_row 3 "$(grid_row "Emphasis On" 27)"
tt_keys Enter 6 9
tt_expect_row 3 "$(grid_row "Emphasis On" 27 69)"

# 256 fills the field below and is refused: one bell, the old value back.
before=$(bells)
tt_keys Down 2 5 6
if ! tt_poll bells_are $((before + 1)); then
  echo "FAIL: $(($(bells) - before)) bells for a refused 256, expected 1"; TT_FAILED=1
fi
tt_expect_row 4 "$(grid_row "Emphasis Off")"
tt_keys 1 2
tt_expect_row 4 "$(grid_row "Emphasis Off" 0 12)"
tt_keys BSpace BSpace

# F3 saves under the typed name, lengths recomputed first.
tt_keys F3
tt_wait_for "Enter Filename to save:"
tt_keys E P S O N Enter
tt_wait_gone "Save Configuration"
saved=$(od -An -tu1 -N4 "$TT_DIR/EPSON.PRN" 2>/dev/null | xargs)
[ "$saved" = "2 27 69 0" ] || { echo "FAIL: EPSON.PRN starts '$saved', expected '2 27 69 0'"; TT_FAILED=1; }
size=$(stat -c %s "$TT_DIR/EPSON.PRN" 2>/dev/null)
[ "$size" = 165 ] || { echo "FAIL: EPSON.PRN has $size bytes"; TT_FAILED=1; }

# Esc to the main menu and back: the codes stay in the record.
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys Enter
tt_wait_for "Kestrova Printer Setup"
tt_expect_row 3 "$(grid_row "Emphasis On" 27 69)"

# F4 clears every code at once.
tt_keys F4
tt_expect_row 3 "$(grid_row "Emphasis On")"

# F2 over the cleared codes asks first; S offers the save, and Esc in its name
# field abandons the save and the load: nothing written, the grid still open.
tt_keys F2
tt_wait_for "The printer definition has changes that are not saved."
tt_keys s
tt_wait_for "Enter Filename to save: EPSON"
tt_keys Escape
tt_wait_gone "Save Configuration"
tt_not_shows "*.PRN" || { echo "FAIL: Esc in the offered save went on to the picker"; TT_FAILED=1; }
tt_wait_for "Kestrova Printer Setup"
saved=$(od -An -tu1 -N4 "$TT_DIR/EPSON.PRN" 2>/dev/null | xargs)
[ "$saved" = "2 27 69 0" ] || { echo "FAIL: Esc in the offered save wrote EPSON.PRN ($saved)"; TT_FAILED=1; }

# F2 again asks again; L leaves the cleared codes. F2 lists the
# directory's printer files (not its label file) and loads the chosen one.
tt_keys F2
tt_wait_for "The printer definition has changes that are not saved."
tt_keys l
tt_wait_for "*.PRN"
tt_wait_for "EPSON      OTHER      SHORT"
tt_shows NOTES && { echo "FAIL: the printer picker lists NOTES.LBL"; TT_FAILED=1; }
tt_keys Enter
tt_expect_row 3 "$(grid_row "Emphasis On" 27 69)"
tt_keys F2
tt_wait_for "*.PRN"
tt_keys Right Enter
tt_expect_row 3 "$(grid_row "Emphasis On" 27 45)"

# A short file: the error box until Esc, and the codes as they were.
tt_keys F2
tt_wait_for "*.PRN"
tt_keys Right Right Enter
tt_wait_for "Error loading printer definition file."
tt_keys Escape
tt_wait_gone "Error loading printer definition file."
tt_expect_row 3 "$(grid_row "Emphasis On" 27 45)"

# F1 on the Italics On row shows its own topic in the help window.
tt_keys Down Down Down Down Down Down F1
tt_wait_for "Italics On: the code for italic"
tt_expect_row 8 "│ Double Wide Off  [╒════════════ Italics On   ════════════╕ [  0] [  0] [  0] │"
tt_keys Escape
tt_wait_gone "Italics On: the code for italic"
tt_expect_row 8 "$(grid_row "Double Wide Off")"

tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys Down Down Enter
tt_expect_exit 0
tt_done
