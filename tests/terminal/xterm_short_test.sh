# A real xterm at its default 80 x 24: the program runs in it rather than ask
# for a larger window, its rows as the xterm shows them (printed by the
# xterm's own print action into a file) are the screen's but the bottom
# border, and the xterm's own mouse reports land on the cells shown. Clicks
# open Define Label and put the cursor on the third cell of label line 6,
# where a Z is typed; the label saved with F3 holds the Z there, and a click
# on Exit to Dos ends the program.
source "$(dirname "$0")/xterm_lib.sh"
here=$(cd "$(dirname "$0")" && pwd)

XT_SIZE=80x24
XT_RESOURCES="*printerCommand: cat > '$XT_DIR/shown.tmp' && mv '$XT_DIR/shown.tmp' '$XT_DIR/shown'
*printAttributes: 0
*VT100.translations: #override Ctrl Shift <Key>P: print()"

# The xterm's rows now, as text.
xt_shown() {
  rm -f "$XT_DIR/shown"
  xdotool key --window "$XT_WINDOW" ctrl+shift+p
  xt_poll 100 test -f "$XT_DIR/shown" && cat "$XT_DIR/shown"
}
xt_shows_rows() { [ "$(xt_shown)" = "$1" ]; }
# Waits until the xterm shows exactly the rows given.
xt_expect_rows() {
  xt_poll 50 xt_shows_rows "$1" && return 0
  xt_fail "the xterm shows other rows ($2):"; diff <(printf '%s\n' "$1") <(xt_shown)
}
# Waits until the xterm's last row, the 24th, is the text given.
xt_last_row_is() { [ "$(xt_shown | sed -n '24{p;q}')" = "$1" ] && [ "$(xt_shown | wc -l)" = 24 ]; }
xt_expect_last_row() {
  xt_poll 50 xt_last_row_is "$1" && return 0
  xt_fail "the xterm's last row is not '$1':"; xt_shown
}

xt_start "'$XT_BUILD/kestrova'"
xt_wait_output "Use ↑↓ keys to select item."
xt_drew "at least 80 x" && xt_fail "the program asked for a larger window"
xt_expect_rows "$(head -24 "$here/main_screen.txt")" "the main menu"

# The cell (1-based column, row) to pixels inside the 80 x 24 window.
eval "$(xdotool getwindowgeometry --shell "$XT_WINDOW")"
xt_click_cell() {
  local x=$(((2 * $1 - 1) * (WIDTH - 4) / 160 + 2)) y=$(((2 * $2 - 1) * (HEIGHT - 4) / 48 + 2))
  xdotool mousemove --window "$XT_WINDOW" "$x" "$y" click 1
}

xt_click_cell 33 11
xt_wait_output "Define Labels"
xt_wait_output "Esc:Main Menu"
xt_expect_last_row "│  Esc:Main Menu  Shift-F1:Clear Label  Shift-F10:Change Frame  Alt-P:Print To │"
xt_click_cell 28 12
xt_poll 100 xt_has_bytes $'\e[<0;28;12M' in.log || xt_fail "xterm sent no report for the click on row 12"
xt_keys Z F3
xt_wait_output "Enter Filename to save:"
xt_type SHORT
xt_keys Return
xt_poll 100 test -s "$XT_DIR/SHORT.LBL" || xt_fail "F3 saved no SHORT.LBL"
# Label line 6: its length byte at offset 367, its characters after it.
line6=$(od -An -tx1 -j 368 -N 4 "$XT_DIR/SHORT.LBL" 2>/dev/null | tr -d ' \n')
[ "$line6" = 20205a20 ] || xt_fail "label line 6 begins $line6, expected Z in the third cell (20205a20)"
drawn=$(xt_output | wc -c)
xt_keys Escape
xt_menu_again() { xt_output | tail -c +$((drawn + 1)) | LC_ALL=C grep -qF "Version 5.01."; }
xt_poll 100 xt_menu_again || xt_fail "Esc did not go back to the main menu"
xt_click_cell 35 17
xt_expect_exit 0
xt_done
