# The program under each TERM of a table, in tmux. tmux sets TERM in its panes
# itself, so the pane's command sets it and the program's own environment shows
# that it took. Under each: the main screen is whole, with no terminfo padding
# ($<5>) and no escape sequence shown as text; F1, as the entry spells it (the
# xterm form where the entry has none), reaches the program and opens help; E
# ends it with the terminal restored. An entry missing from this machine's
# terminfo is skipped and named (make test installs ncurses-term for them).
# Terminals without cursor addressing (dumb) are refused in one line.
# Then the F11 and F12 sequences under the terminals that send Shift-F1 and
# Shift-F2 so, and under xterm, which does not.
source "$(dirname "$0")/lib.sh"

TERMS="xterm xterm-256color screen screen-256color tmux-256color linux vt100 vt220
       rxvt-unicode-256color st-256color putty-256color ansi"

MAIN_SCREEN=$(cat "$(dirname "$0")/main_screen.txt")

# Text a terminal shows when control strings reach it whole or in part as text:
# padding, a lone Esc's glyph, or the parameters of a CSI sequence.
tt_shows_stray() { tt_screen | grep -qE '\$<|\^\[|'$'\e''|\[[0-9;?]+[A-Za-z]'; }

# The entry's kf1 as hex bytes for send-keys -H; the xterm form without one.
kf1_hex() {
  local bytes
  bytes=$(tput -T "$1" kf1 2>/dev/null) || bytes=$'\eOP'
  [ -n "$bytes" ] || bytes=$'\eOP'
  printf '%s' "$bytes" | od -An -tx1
}

skipped=
for term in $TERMS; do
  if ! infocmp "$term" >/dev/null 2>&1; then
    echo "SKIPPED: TERM=$term is not in this machine's terminfo (make test installs ncurses-term)"
    skipped="$skipped $term"
    continue
  fi
  tt_start "env TERM=$term KESTROVA_PRINTER=/dev/null '$TT_BUILD/kestrova'"
  if ! tt_poll tt_shows "Version 5.01."; then
    echo "FAIL: TERM=$term: the main screen never appeared"; tt_screen; TT_FAILED=1; continue
  fi
  pid=$(tt_pid)
  seen=$(tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep '^TERM=')
  [ "$seen" = "TERM=$term" ] || { echo "FAIL: the program saw '$seen', not TERM=$term"; TT_FAILED=1; }
  if ! tt_poll tt_screen_is "$MAIN_SCREEN"; then
    echo "FAIL: TERM=$term: main screen differs"; diff <(echo "$MAIN_SCREEN") <(tt_screen); TT_FAILED=1
  fi
  if tt_shows_stray; then echo "FAIL: TERM=$term: control text on the screen"; tt_screen | cat -v; TT_FAILED=1; fi

  # shellcheck disable=SC2046
  tmux send-keys -t =t: -H $(kf1_hex "$term")
  if tt_poll tt_shows "Define Label is where you describe"; then
    if tt_shows_stray; then echo "FAIL: TERM=$term: control text in help"; tt_screen | cat -v; TT_FAILED=1; fi
  else
    echo "FAIL: TERM=$term: F1 ($(kf1_hex "$term")) did not open help"; tt_screen; TT_FAILED=1
  fi
  tt_keys Escape
  tt_wait_gone "Define Label is where you describe"
  tt_keys e
  tt_expect_exit 0
  tt_expect_terminal_restored
  [ "$TT_FAILED" = 0 ] && echo "TERM=$term ok"
done

# The F11 and F12 sequences: Shift-F1 and Shift-F2 where the terminal sends
# them so (the Linux console, rxvt, PuTTY), F11 and F12 elsewhere.
keys=$TT_DIR/keys
for row in "linux 5400 5500" "rxvt-unicode-256color 5400 5500" "putty-256color 5400 5500" \
           "putty 5400 5500" "xterm-256color 8500 8600"; do
  read -r term first second <<< "$row"
  infocmp "$term" >/dev/null 2>&1 || { echo "SKIPPED: F11/F12 under TERM=$term"; continue; }
  rm -f "$keys"
  tt_start "env TERM=$term KESTROVA_KEY_LOG='$keys' KESTROVA_PRINTER=/dev/null '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  # shellcheck disable=SC2046
  tmux send-keys -t =t: -H $(printf '\e[23~\e[24~' | od -An -tx1)
  logged() { [ "$(tr '\n' ' ' < "$keys" 2>/dev/null)" = "$first $second " ]; }
  tt_poll logged || { echo "FAIL: TERM=$term: F11 F12 sequences gave $(tr '\n' ' ' < "$keys"), expected $first $second"; TT_FAILED=1; }
  tt_keys e
  tt_expect_exit 0
done

# A terminal that cannot move its cursor: one line naming TERM, exit code 1,
# and no control strings written into it.
for term in dumb glasstty; do
  infocmp "$term" >/dev/null 2>&1 || { echo "SKIPPED: TERM=$term"; continue; }
  tt_start "env TERM=$term '$TT_BUILD/kestrova' 2> '$TT_DIR/err'"
  tt_expect_exit 1
  expected="kestrova: cannot run in this terminal: TERM=$term has no cursor addressing"
  [ "$(cat "$TT_DIR/err")" = "$expected" ] || { echo "FAIL: TERM=$term said: $(cat "$TT_DIR/err")"; TT_FAILED=1; }
  if [ -n "$(tt_screen | tr -d ' \n')" ]; then echo "FAIL: TERM=$term: output written:"; tt_screen | cat -v; TT_FAILED=1; fi
  [ "$TT_FAILED" = 0 ] && echo "TERM=$term refused"
done

# A character set the system does not know is refused the same way.
tt_start "env KESTROVA_CHARSET=NO-SUCH-SET '$TT_BUILD/kestrova' 2> '$TT_DIR/err'"
tt_expect_exit 1
[ "$(cat "$TT_DIR/err")" = "kestrova: KESTROVA_CHARSET=NO-SUCH-SET is no character set this system knows" ] ||
  { echo "FAIL: KESTROVA_CHARSET=NO-SUCH-SET said: $(cat "$TT_DIR/err")"; TT_FAILED=1; }

[ -n "$skipped" ] && echo "SKIPPED entries:$skipped"
tt_done
