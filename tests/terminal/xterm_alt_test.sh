# Alt keys in a real xterm with its default settings. xterm sets the eighth bit
# for Alt unless asked otherwise (Alt-U arrives as "õ"); the program asks for
# Esc before Alt keys at start-up, with xterm's own setting saved first, and
# puts that setting back on the way out. E on the main menu ends the program
# and the xterm closes. Between, the label text editor takes Alt-U and Alt-N
# typed in the xterm: the label saved with F3 holds the marker and the underline.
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

# Define Label: "ab", Alt-U, "cd", Alt-N in line 1, saved with F3 as XT.
xt_keys d
xt_wait_output "Define Labels"
xt_keys Prior
xt_type ab
xt_keys alt+u
xt_type cd
xt_keys alt+n F3
xt_wait_output "Save Configuration"
xt_type XT
xt_keys Return
xt_poll 100 test -s "$XT_DIR/XT.LBL" || xt_fail "F3 saved no XT.LBL"
# Line 1 (offset 13) starts with the four letters and the marker; the
# attributes (offset 1006) are clear on cells 1 and 2 and underline from 3 on.
perl -e 'local $/; open my $f, "<", $ARGV[0] or exit 1; my $d = <$f>;
         exit 1 unless length($d) == 1986 && substr($d, 13, 5) eq "abcd\x0E";
         exit 1 unless substr($d, 1006, 2) eq "\0\0" && substr($d, 1008, 978) eq ("\x08" x 978);' \
  "$XT_DIR/XT.LBL" || xt_fail "XT.LBL does not hold abcd, the marker and the underline: $(od -An -c -j 12 -N 8 "$XT_DIR/XT.LBL")"

# Esc back to the main menu; E only once it is drawn again, so it is no Alt-E.
drawn=$(xt_output | wc -c)
xt_keys Escape
xt_menu_again() { xt_output | tail -c +$((drawn + 1)) | LC_ALL=C grep -qF "Version 5.01."; }
xt_poll 100 xt_menu_again || xt_fail "Esc did not go back to the main menu"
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
