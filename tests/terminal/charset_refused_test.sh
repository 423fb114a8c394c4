# Character sets a terminal cannot be driven in one byte per cell: a set that
# takes several bytes for a character, or does not keep ASCII as it is, is
# refused in one line naming it, with exit code 1 and nothing drawn, whether
# KESTROVA_CHARSET names it or the locale does (Korean EUC-KR, generated into
# the test's own directory with localedef; its charmap builds in seconds where
# GB18030's takes a minute). 8-bit sets and UTF-8 still start.
source "$(dirname "$0")/lib.sh"

# Starts the program with the environment given and expects it to end with
# exit code 1 and the line on standard error, having drawn nothing.
expect_refused() {
  local environment=$1 expected=$2
  tt_start "env $environment '$TT_BUILD/kestrova' 2> '$TT_DIR/err'"
  tt_expect_exit 1
  [ "$(cat "$TT_DIR/err")" = "$expected" ] || { echo "FAIL: $environment said: $(cat "$TT_DIR/err")"; TT_FAILED=1; }
  if [ -n "$(tt_screen | tr -d ' \n')" ]; then echo "FAIL: $environment: output written:"; tt_screen | cat -v; TT_FAILED=1; fi
}

for set in GB18030 SHIFT_JIS EUC-JP BIG5 EUC-KR GBK UTF-16 UTF-32 UCS-2 UCS-4; do
  expect_refused "KESTROVA_CHARSET=$set" \
    "kestrova: KESTROVA_CHARSET=$set is not usable for a terminal (UTF-8 and 8-bit sets are)"
done
expect_refused KESTROVA_CHARSET=NO-SUCH-SET "kestrova: KESTROVA_CHARSET=NO-SUCH-SET is no character set this system knows"

for set in ISO-8859-15 KOI8-R CP850 UTF-8; do
  tt_start "env KESTROVA_CHARSET=$set '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_keys e
  tt_expect_exit 0
done

if command -v localedef >/dev/null && [ -e /usr/share/i18n/charmaps/EUC-KR.gz ]; then
  export LOCPATH=$TT_DIR/locales
  mkdir -p "$LOCPATH"
  if localedef -i ko_KR -f EUC-KR "$LOCPATH/ko_KR.EUC-KR" >/dev/null 2>&1; then
    expect_refused "LOCPATH='$LOCPATH' LC_ALL=ko_KR.EUC-KR" \
      "kestrova: the locale's character set EUC-KR is not usable for a terminal (UTF-8 and 8-bit sets are)"
  else
    echo "SKIPPED: localedef could not build ko_KR.EUC-KR"
  fi
else
  echo "SKIPPED: the locale: localedef or the EUC-KR charmap is missing (make test installs locales)"
fi
tt_done
