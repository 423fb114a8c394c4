# An 8-bit terminal: xterm +u8 in a Latin-1 locale (generated into the test's
# own directory with localedef, as the locales package allows). The program
# writes no UTF-8: the main screen's frame goes out through the terminal's
# alternate characters (ESC ( 0 ... ESC ( B), and no byte above 0x7F is
# written for it; é typed arrives as Latin-1's byte 0xE9 and lands in the label
# as code page 437's 0x82, which the screen shows as 0xE9 again.
source "$(dirname "$0")/xterm_lib.sh"

if ! command -v localedef >/dev/null || [ ! -e /usr/share/i18n/charmaps/ISO-8859-1.gz ]; then
  echo "SKIPPED: localedef or the ISO-8859-1 charmap is missing (make test installs locales)"; exit 77
fi
export LOCPATH=$XT_DIR/locales
mkdir -p "$LOCPATH"
if ! localedef -i en_US -f ISO-8859-1 "$LOCPATH/en_US.ISO-8859-1" >/dev/null 2>&1; then
  echo "SKIPPED: localedef could not build en_US.ISO-8859-1"; exit 77
fi
XT_LANG=en_US.ISO-8859-1
XT_OPTIONS=+u8
keys=$XT_DIR/keys

xt_start "env KESTROVA_KEY_LOG='$keys' KESTROVA_PRINTER=/dev/null '$XT_BUILD/kestrova'"
xt_wait_output "Version 5.01."
xt_output | LC_ALL=C grep -qF $'\e(0l\e(B' ||
  xt_fail "the frame's corner was not drawn with the alternate characters"
xt_output | LC_ALL=C grep -qF $'\e(0q\e(B' ||
  xt_fail "the frame's line was not drawn with the alternate characters"
if xt_output | LC_ALL=C grep -q $'[\x80-\xff]'; then
  xt_fail "bytes above 0x7F written: $(xt_output | LC_ALL=C grep -ao $'.[\x80-\xff]..' | head -3 | od -An -tx1)"
fi

xt_keys d
xt_wait_output "Define Labels"
drawn=$(xt_output | wc -c)
xt_keys Prior
xt_type "é"
has_key() { grep -qx 0082 "$keys" 2>/dev/null; }
xt_poll 100 has_key || xt_fail "é did not arrive as 0x82: keys $(tr '\n' ' ' < "$keys")"
xt_has_bytes $'\xe9' in.log || xt_fail "the xterm did not send Latin-1's é"
shows_e() { xt_output | tail -c +$((drawn + 1)) | LC_ALL=C grep -qF $'\xe9'; }
xt_poll 100 shows_e || xt_fail "é was not shown as Latin-1's 0xE9"

xt_keys Escape
xt_keys e
xt_keys l
xt_expect_exit 0
xt_done
