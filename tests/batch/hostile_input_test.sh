# kestrova-print against hostile files: each bad one gets its one line on
# standard error and exit code 1 within a time and memory limit, and no file
# changes; the good ones at the limits print, also within the limits.
set -u
bin=$(cd "$1" && pwd)/kestrova-print
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The files live in files/; what the tool says goes next to it.
mkdir "$work/files" && cd "$work/files" || exit 1
err=$work/stderr.txt
failed=0
fail() { echo "FAIL: $*"; failed=1; }

zeros() { head -c "$1" /dev/zero; }
# label FILE HEADER12: a 1986-byte label file whose lines are all empty.
label() { { printf "$2"; zeros $((1986 - 12)); } > "$1"; }

# A snapshot of the directory: every name with its size and change time.
snapshot() { find . -printf '%p %s %C@\n' | sort; }

# run ARGS...: kestrova-print -o out.prn ARGS with 10 s and 300 MB at most.
run() {
  ( ulimit -v 300000; timeout 10 "$bin" -o out.prn "$@" ) > /dev/null 2> "$err"
}

# refused WHAT PATTERN ARGS...: exit 1, one line matching PATTERN, nothing changed.
refused() {
  local what=$1 pattern=$2
  shift 2
  local before after rc
  before=$(snapshot)
  run "$@"; rc=$?
  after=$(snapshot)
  [ "$rc" = 1 ] || fail "$what: exit code $rc"
  [ "$(wc -l < "$err")" = 1 ] || { fail "$what: not one line"; cat -A "$err"; }
  grep -aq -- "$pattern" "$err" || { fail "$what: message"; cat -A "$err"; }
  [ "$before" = "$after" ] || fail "$what: files changed"
}

label good.lbl '\002\000\002\001\005\001\000\000\000\000\000\000'
zeros 165 > good.prn

: > empty.lbl
refused "empty file" "cannot load empty.lbl: file is too short" empty.lbl
head -c 1985 good.lbl > cut.lbl
refused "truncated file" "file is too short" cut.lbl
head -c 100 good.prn > cut.prn
refused "truncated printer file" "cannot load cut.prn: file is too short" good.lbl cut.prn
truncate -s 100M huge.lbl
refused "100 MB of zeros" "cannot load huge.lbl: values out of range" huge.lbl
mkdir dir.lbl
refused "a directory" "cannot load dir.lbl: Is a directory" dir.lbl
mkfifo fifo.lbl
refused "a FIFO with no writer" "cannot load fifo.lbl: file is too short" fifo.lbl
refused "/dev/zero" "cannot load /dev/zero: " /dev/zero
refused "/dev/zero as printer file" "cannot load /dev/zero: " good.lbl /dev/zero

# Every count at its largest: 65535 labels, 255 across, spacing and margin 255,
# sequence width -128. A file the program could never have written.
label max.lbl '\377\377\016\377\106\377\377\200\377\377\377\177'
refused "every count at its largest" "cannot load max.lbl: values out of range" max.lbl
{ printf '\013'; zeros 10; zeros 154; } > long.prn
refused "a code longer than 10" "cannot load long.prn: values out of range" good.lbl long.prn

# Names with a line feed and bytes that are not UTF-8 stay on one line.
odd=$(printf 'bad\nname\377.lbl')
refused "a missing file with an odd name" 'cannot load bad\\x0Aname\\xFF.lbl: No such file' "$odd"
cp max.lbl "$odd"
refused "a refused file with an odd name" 'cannot load bad\\x0Aname\\xFF.lbl: values out of range' "$odd"
# An overlong form and a surrogate are no UTF-8 either: escaped, never passed on.
refused "a name with an overlong form and a surrogate" \
  'cannot load over\\xE0\\x80\\xAFsur\\xED\\xA0\\x80.lbl: No such file' "$(printf 'over\340\200\257sur\355\240\200.lbl')"

# The largest file the program can write prints: 9999 labels 8 across, 14
# empty lines 70 wide, margin and spacing 99: 1250 rows of 14 lines of
# 99 + 70 blanks and a line end, then 99 empty lines.
label form.lbl '\017\047\016\010\106\143\143\366\377\377\377\177'
run form.lbl; rc=$?
[ "$rc" = 0 ] || { fail "largest writable file: exit $rc"; cat "$err"; }
[ "$(stat -c %s out.prn 2>/dev/null)" = $((1250 * (14 * 171 + 99 * 2))) ] || fail "largest writable file: size"

# A 100 MB file with a good head loads that head and prints as the head alone.
run good.lbl; cp out.prn small.prn
cp good.lbl big.lbl; truncate -s 100M big.lbl
run big.lbl; rc=$?
[ "$rc" = 0 ] && cmp -s out.prn small.prn || fail "100 MB file with a good head (exit $rc)"

# A file size limit makes the print fail with its one line, not kill the tool.
( ulimit -f 1; timeout 10 "$bin" -o limited.prn form.lbl ) 2> "$err"; rc=$?
[ "$rc" = 1 ] || fail "file size limit: exit code $rc"
[ "$(wc -l < "$err")" = 1 ] && grep -aq "cannot write limited.prn: File too large" "$err" ||
  { fail "file size limit: message"; cat "$err"; }

exit $failed
