# Alt keys in a real xterm with its default settings. xterm sets the eighth bit
# for Alt unless asked otherwise (Alt-U arrives as "õ"); the program asks for
# Esc before Alt keys at start-up, with xterm's own setting saved first, and
# puts that setting back on the way out. E on the main menu ends the program
# and the xterm closes.
#
# To go further, drive the program between xt_wait_output and the final E with
# xt_keys / xt_type (xdotool key names: alt+u, F3, Escape) and check the files
# it wrote in $XT_DIR, its working directory.
source "$(dirname "$0")/xterm_lib.sh"

# After the program, the same xterm reports the raw bytes of one more Alt-U.
xt_start "'$XT_BUILD/kestrova'" "stty raw -echo; touch probe-ready; timeout --foreground 20 head -c 2 > after-exit"
xt_wait_output "Version 5.01."

# The setting is saved before it is changed, in the first bytes the program sent.
[[ "$(xt_output | head -c 40)" == $'\e[?1036;1039s\e[?1036;1039h'* ]] ||
  xt_fail "start-up does not begin by saving and setting the Alt modes: $(xt_output | head -c 40 | cat -v)"

xt_keys alt+u
xt_poll 100 xt_has_bytes $'\eu' in.log || xt_fail "Alt-U did not arrive as Esc u"
if xt_has_bytes $'\xc3\xb5' in.log; then xt_fail "Alt-U arrived as a character"; fi

xt_keys e
xt_expect_exit 0
[ "$(xt_output | tail -c 13)" = $'\e[?1036;1039r' ] ||
  xt_fail "the program did not end by putting xterm's setting back: $(xt_output | tail -c 40 | cat -v)"

# xterm's own setting is back: Alt-U is the eighth-bit character again.
if xt_poll 100 test -f "$XT_DIR/probe-ready"; then
  xt_keys alt+u
  xt_poll 100 test -s "$XT_DIR/after-exit"
  xt_poll 20 eval '[ "$(od -An -tx1 "$XT_DIR/after-exit" | tr -d " ")" = c3b5 ]' ||
    xt_fail "after the program Alt-U sent $(od -An -tx1 "$XT_DIR/after-exit"), not xterm's own c3 b5"
else
  xt_fail "the shell after the program did not run"
fi
xt_expect_closed
xt_done
