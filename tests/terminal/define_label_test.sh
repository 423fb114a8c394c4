# The Define Label screen through the real program from the main menu, with
# the printer going to a file: a 3 x 20 label typed with an underlined word and
# the sequence marker prints byte for byte what kestrova-print prints from the
# same label saved with F3; a refused height beeps and holds the screen until
# corrected; Select Frame changes the characters F5-F10 type and the legend
# shows; F1 on a form field shows its help topic.
source "$(dirname "$0")/lib.sh"

# Fails unless pane row $1 is exactly the text $2.
tt_row_is() { [ "$(tt_screen | sed -n "${1}p")" == "$2" ]; }
tt_expect_row() {
  local actual
  tt_poll tt_row_is "$1" "$2"
  actual=$(tt_screen | sed -n "${1}p")
  if [ "$actual" != "$2" ]; then
    echo "FAIL: row $1 is '$actual', expected '$2'"; TT_FAILED=1
  fi
}

# A printer definition with underline codes (Esc - 1, Esc - 0), so the
# underline shows in the printed bytes. Entries are 11 bytes: length, 10 codes.
make_printer_file() {
  perl -e 'my @e = ("\0" x 11) x 15;
           $e[8] = pack("C", 3) . "\e-1" . ("\0" x 7);
           $e[9] = pack("C", 3) . "\e-0" . ("\0" x 7);
           print join("", @e);' > "$TT_DIR/DEFAULT.PRN"
}

tt_type() { tmux send-keys -t =t: -l "$1"; }

start_define_label() {
  tt_start "KESTROVA_PRINTER='$TT_DIR/printed.prn' '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tmux pipe-pane -o -t =t: "cat >> '$TT_DIR/stream'"
  tt_keys d
  tt_wait_for "Define Labels"
}

bells() { tr -cd '\a' < "$TT_DIR/stream" | wc -c; }
bells_are() { [ "$(bells)" -eq "$1" ]; }
tt_expect_bells() {
  tt_poll bells_are "$1" || { echo "FAIL: $(bells) bells, expected $1"; TT_FAILED=1; }
}

# ---- (1) Type, underline, mark, print, save: the printed bytes are kestrova-print's ----
make_printer_file
start_define_label
# Height 3 and width 20 (each field takes two digits and moves on).
tt_keys Enter 0 3
tt_wait_for "Height of labels     : 3 "
tt_keys 2 0
tt_wait_for "Width of labels      : 20"
tt_wait_for " 3 :                     "
tt_keys PageUp
tt_type "Hello "
tt_keys M-u
tt_wait_for "═Underline═"
tt_type "world"
tt_keys M-u
tt_wait_gone "═Underline═"
tt_keys Enter
tt_type "No. "
tt_keys M-n
tt_wait_for " 2 : No. N"
tt_keys F3
tt_wait_for "Save Configuration"
tt_type "JOURNEY"
tt_keys Enter
tt_wait_gone "Save Configuration"
tt_poll test -s "$TT_DIR/JOURNEY.LBL" || { echo "FAIL: F3 saved no JOURNEY.LBL"; TT_FAILED=1; }
tt_keys F4
(cd "$TT_DIR" && "$TT_BUILD/kestrova-print" -o expected.prn JOURNEY.LBL) ||
  { echo "FAIL: kestrova-print failed"; TT_FAILED=1; }
same_print() { cmp -s "$TT_DIR/expected.prn" "$TT_DIR/printed.prn"; }
if ! tt_poll same_print; then
  echo "FAIL: F4 printed other bytes than kestrova-print:"
  od -c "$TT_DIR/printed.prn" | head -8; od -c "$TT_DIR/expected.prn" | head -8; TT_FAILED=1
fi
# The label as typed: the word underlined, the marker numbered (labels 0, 1, ...).
LC_ALL=C grep -qF $'Hello \e-1world\e-0' "$TT_DIR/printed.prn" ||
  { echo "FAIL: the underlined word is not in the print"; TT_FAILED=1; }
LC_ALL=C grep -qF 'No. 9' "$TT_DIR/printed.prn" ||
  { echo "FAIL: the tenth label's number is not in the print"; TT_FAILED=1; }
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_expect_exit 0

# ---- (3) A refused height beeps and Esc stays until it is corrected ----
start_define_label
before=$(bells)
tt_keys Enter 1 5
tt_expect_bells $((before + 1))
tt_keys Escape
tt_expect_bells $((before + 2))
tt_wait_for "Define Labels"
tt_keys 3
tt_wait_for "Height of labels     : 13"
tt_keys Escape
tt_wait_for "Version 5.01."
tt_expect_bells $((before + 2))
tt_keys e
tt_wait_for "Unsaved Changes"
tt_keys l
tt_expect_exit 0

# ---- (4) Shift-F10, set 3: the legend shows it and F7 types its character ----
start_define_label
tt_keys S-F10
tt_wait_for "Select Frame"
tt_keys Down Down Enter
tt_wait_gone "Select Frame"
tt_expect_row 23 "│   F1:Help  F2:Load  F3:Save  F4:Print  F5:╓  F6:╖  F7:╙  F8:╜  F9:─  F10:║   │"
tt_keys PageUp F7
tt_wait_for " 1 : ╙ "

# ---- F1 on "Number of labels" shows topic 7 ----
tt_keys PageDown F1
tt_wait_for "Number of labels: how many labels"
tt_expect_row 8 "│                   ╒══════════ Number of Labels ══════════╕                   │"
tt_keys Escape
tt_wait_gone "Number of labels: how many labels"
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_wait_for "Unsaved Changes"
tt_keys l
tt_expect_exit 0
tt_done
