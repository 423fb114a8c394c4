# The mouse in a real xterm with its default settings: the program asks for SGR
# reports in its start-up write and gives them up last thing before the Alt
# modes on the way out; xdotool clicks on "Printer Setup" in the main menu and
# the xterm's report chooses it. After the program a click sends nothing: the
# next byte the shell reads is the key typed after it; nor does the release of
# a click on Exit that comes after the program ended.
source "$(dirname "$0")/xterm_lib.sh"

xt_start "'$XT_BUILD/kestrova'" "stty raw -echo; touch probe-ready; timeout --foreground 20 head -c 1 > after-exit"
xt_wait_output "Version 5.01."
xt_output | head -c 200 | LC_ALL=C grep -qF $'\e[?1000h\e[?1006h' ||
  xt_fail "the start-up write does not ask for SGR mouse reports: $(xt_output | head -c 200 | cat -v)"

# The cell (1-based column, row) to pixels inside the xterm window.
eval "$(xdotool getwindowgeometry --shell "$XT_WINDOW")"
xt_click_cell() {
  local x=$(((2 * $1 - 1) * (WIDTH - 4) / 160 + 2)) y=$(((2 * $2 - 1) * (HEIGHT - 4) / 50 + 2))
  xdotool mousemove --window "$XT_WINDOW" "$x" "$y" click 1
}

# "Printer Setup" is on row 13 from column 31.
xt_click_cell 35 13
xt_poll 100 xt_has_bytes $'\e[<0;35;13M' in.log || xt_fail "xterm sent no SGR report for the click"
xt_wait_output "Kestrova Printer Setup"
drawn=$(xt_output | wc -c)
xt_keys Escape
xt_menu_again() { xt_output | tail -c +$((drawn + 1)) | LC_ALL=C grep -qF "Version 5.01."; }
xt_poll 100 xt_menu_again || xt_fail "Esc did not go back to the main menu"
# Exit to Dos (row 17) by the mouse too.
xt_click_cell 35 17
xt_expect_exit 0
xt_output | tail -c 150 | LC_ALL=C grep -qF $'\e[?1006l\e[?1000l' ||
  xt_fail "the way out does not switch mouse reports off: $(xt_output | tail -c 150 | cat -v)"

if xt_poll 100 test -f "$XT_DIR/probe-ready"; then
  xt_click_cell 35 13
  xt_keys x
  xt_poll 100 test -s "$XT_DIR/after-exit"
  [ "$(cat "$XT_DIR/after-exit" 2>/dev/null)" = x ] ||
    xt_fail "after the program a click still reports: $(od -An -c "$XT_DIR/after-exit")"
else
  xt_fail "the shell after the program did not run"
fi
xt_expect_closed

# A click on Exit to Dos whose button is let go only after the program ended:
# the shell, reading its input for a second then, gets no bytes.
xt_stop
xt_start "'$XT_BUILD/kestrova'" "stty raw -echo; touch probe-ready; timeout --foreground 1 cat > after-exit; touch probe-done"
xt_wait_output "Version 5.01."
eval "$(xdotool getwindowgeometry --shell "$XT_WINDOW")"
xdotool mousemove --window "$XT_WINDOW" $(((2 * 35 - 1) * (WIDTH - 4) / 160 + 2)) $(((2 * 17 - 1) * (HEIGHT - 4) / 50 + 2))
xdotool mousedown 1
xt_expect_exit 0
if xt_poll 100 test -f "$XT_DIR/probe-ready"; then
  xdotool mouseup 1
  xt_poll 100 test -f "$XT_DIR/probe-done" || xt_fail "the shell's read did not end"
  [ -s "$XT_DIR/after-exit" ] && xt_fail "the shell read $(od -An -c "$XT_DIR/after-exit") after the program"
else
  xt_fail "the shell after the program did not run"
fi
xt_expect_closed
xt_done
