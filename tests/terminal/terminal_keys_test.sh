# Every key the program binds, typed in real terminals (xterm, rxvt-unicode,
# st) with their default settings: the program logs each key it decoded
# (KESTROVA_KEY_LOG) and the log must match terminal_keys.table, one table for
# all terminals. Keys go one at a time, each once the one before was decoded,
# so an Esc is never taken for Alt. After E ends the program, the terminal is
# as it was: the program's last bytes give the screen and keypad back, the
# shell finds line mode with echo, and Up arrives in the terminal's normal
# cursor-key form. A terminal that is not installed is skipped and named;
# XT_TERMINALS="urxvt" runs one alone.
source "$(dirname "$0")/xterm_lib.sh"

TABLE="$(dirname "$0")/terminal_keys.table"
KEYS="$XT_DIR/keys.log"

key_count() { if [ -f "$KEYS" ]; then wc -l < "$KEYS"; else echo 0; fi; }
more_keys_than() { [ "$(key_count)" -gt "$1" ]; }

# Sends each key of the table and compares what the program decoded.
run_table() {
  local key code exceptions expected before got exception
  while read -r key code exceptions; do
    [[ -z "$key" || "$key" == \#* ]] && continue
    expected=$code
    for exception in $exceptions; do
      [ "${exception%%=*}" = "$XT_EMULATOR" ] && expected=${exception#*=}
    done
    before=$(key_count)
    xdotool key "$key"
    if ! xt_poll 50 more_keys_than "$before"; then
      xt_fail "$XT_EMULATOR: $key decoded as nothing, expected $expected"
      continue
    fi
    sleep 0.1  # a key that wrongly decodes as two codes logs them together; take both
    got=$(tail -n +"$((before + 1))" "$KEYS" | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$expected" ]; then
      xt_fail "$XT_EMULATOR: $key decoded as $got, expected $expected"
    elif [ "$expected" != "$code" ]; then
      echo "known: $XT_EMULATOR sends $key as the key $expected, not $code"
    fi
  done < "$TABLE"
}

# The restore string the entry of the terminal's TERM gives, ended by rmcup.
check_restored() {
  local term rmcup
  term=$(sed -n 's/^TERM=//p' "$XT_DIR/term.seen" 2>/dev/null)
  rmcup=$(tput -T "${term:-xterm}" rmcup 2>/dev/null)
  if [ -z "$rmcup" ] || ! xt_output | tail -c 80 | LC_ALL=C grep -qF -- "$rmcup"; then
    xt_fail "$XT_EMULATOR: the program did not end by leaving the alternate screen: $(xt_output | tail -c 60 | cat -v)"
  fi
  if ! xt_poll 100 test -f "$XT_DIR/probe-ready"; then xt_fail "$XT_EMULATOR: the shell after the program did not run"; return; fi
  grep -qE '(^| )icanon' "$XT_DIR/stty.after" && grep -qE '(^| )echo( |$)' "$XT_DIR/stty.after" ||
    xt_fail "$XT_EMULATOR: line mode and echo not restored: $(cat "$XT_DIR/stty.after")"
  xdotool key Up
  xt_poll 50 eval '[ "$(wc -c < "$XT_DIR/after-exit")" -ge 3 ]'
  [ "$(od -An -c "$XT_DIR/after-exit" | tr -d ' ')" = '033[A' ] ||
    xt_fail "$XT_EMULATOR: after the program Up sent $(od -An -c "$XT_DIR/after-exit"), not the normal Esc [ A"
}

ran=
for XT_EMULATOR in ${XT_TERMINALS:-xterm urxvt stterm}; do
  if ! xt_have_tools; then
    echo "SKIPPED: $XT_EMULATOR, Xvfb, xdotool or script is not installed (make test installs them)"
    continue
  fi
  failed_before=$XT_FAILED
  XT_FAILED=0
  rm -f "$KEYS" "$XT_DIR"/probe-ready "$XT_DIR"/after-exit "$XT_DIR"/stty.after "$XT_DIR"/term.seen
  xt_start "KESTROVA_KEY_LOG='$KEYS' KESTROVA_PRINTER=/dev/null '$XT_BUILD/kestrova'" \
    "stty -a > stty.after; stty raw -echo; touch probe-ready; timeout --foreground 20 head -c 3 > after-exit"
  ran="$ran $XT_EMULATOR"
  xt_wait_output "Version 5.01."
  # The environment of this test's program: the TERM the terminal gave it.
  for pid in $(pgrep -x kestrova); do
    tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qxF "KESTROVA_KEY_LOG=$KEYS" &&
      tr '\0' '\n' < "/proc/$pid/environ" > "$XT_DIR/term.seen"
  done
  echo "$XT_EMULATOR: TERM=$(sed -n 's/^TERM=//p' "$XT_DIR/term.seen" 2>/dev/null)"
  xt_keys p
  xt_wait_output "Kestrova Printer Setup"
  xt_poll 50 more_keys_than 0
  : > "$KEYS"
  drawn=$(xt_output | wc -c)
  run_table
  xt_menu_again() { xt_output | tail -c +$((drawn + 1)) | LC_ALL=C grep -qF "Version 5.01."; }
  xt_poll 100 xt_menu_again || xt_fail "$XT_EMULATOR: Esc did not go back to the main menu"
  xt_keys e
  xt_expect_exit 0
  check_restored
  if [ "$XT_FAILED" != 0 ]; then
    echo "--- what the $XT_EMULATOR sent:"; od -An -c "$XT_DIR/in.log" | head -20
  fi
  XT_FAILED=$((XT_FAILED | failed_before))
  xt_stop
done
[ -n "$ran" ] || exit 77
xt_done
