# Without a terminal the program says so in one line and exits with 1;
# --help and --version answer and exit 0; unknown arguments are usage errors.
set -u
bin="$1/kestrova"
failed=0
out=$("$bin" </dev/null 2>&1 >/dev/null); rc=$?
[ "$rc" = 1 ] || { echo "FAIL: exit code $rc without a terminal"; failed=1; }
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] && [ -n "$out" ] || { echo "FAIL: message: $out"; failed=1; }
"$bin" --help | grep -q "Usage: kestrova" || { echo "FAIL: --help"; failed=1; }
"$bin" --version | grep -q "5.01" || { echo "FAIL: --version"; failed=1; }
"$bin" --bogus >/dev/null 2>&1; rc=$?
[ "$rc" = 2 ] || { echo "FAIL: usage error gave $rc"; failed=1; }
exit $failed
