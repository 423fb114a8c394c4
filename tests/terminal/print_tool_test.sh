# kestrova-print: label files in, printer bytes out, compared byte for byte;
# unloadable files, failed output and usage errors give their exit codes.
source "$(dirname "$0")/../batch/tool_lib.sh"

# Count 3, height 2, 2 across, width 10, spacing 1, margin 2, width -3, start 7.
label lot.lbl '\003\000\002\002\012\001\002\375\007\000\000\000' 'Lot \016     '
printf '  Lot 007   Lot 008   \r\n            \r\n\r\n  Lot 009   \r\n            \r\n\r\n' > lot.expected

"$bin" -o out.prn lot.lbl; rc=$?
[ "$rc" = 0 ] || fail "exit code $rc printing to a file"
cmp -s out.prn lot.expected || { fail "bytes printed to a file"; xxd out.prn | head; }

"$bin" -o - lot.lbl > stdout.prn; rc=$?
[ "$rc" = 0 ] && cmp -s stdout.prn lot.expected || fail "printing to standard output (exit $rc)"

KESTROVA_PRINTER="|cat > job.prn" "$bin" lot.lbl; rc=$?
[ "$rc" = 0 ] && cmp -s job.prn lot.expected || fail "printing through a job command (exit $rc)"

# One label A-E with Emphasis on cells 2-3 and Reset on cell 5; the codes come
# from a default.prn found in any case spelling.
label attrs.lbl '\001\000\001\001\005\000\000\000\000\000\000\000' 'ABCDE'
printf '\000\001\001\000\200' | dd of=attrs.lbl bs=1 seek=1006 conv=notrunc status=none
{
  printf '\002\033\105'; zeros 8      # EmphasisOn 27 69
  printf '\002\033\106'; zeros 8      # EmphasisOff 27 70
  zeros $((11 * 12))
  printf '\002\033\100'; zeros 8      # ResetPrinter 27 64
} > default.prn
printf 'A\033EBC\033FD\033@E\r\n' > attrs.expected
"$bin" -o attrs.prn attrs.lbl; rc=$?
[ "$rc" = 0 ] && cmp -s attrs.prn attrs.expected || { fail "codes from default.prn (exit $rc)"; xxd attrs.prn; }
"$bin" -o plain.prn attrs.lbl /dev/null 2>/dev/null; rc=$?
[ "$rc" = 1 ] || fail "an empty printer file gave exit $rc"
zeros 165 > none.prn
"$bin" -o plain.prn attrs.lbl none.prn; rc=$?
[ "$rc" = 0 ] && [ "$(cat plain.prn)" = "$(printf 'ABCDE\r\n')" ] || fail "explicit printer file (exit $rc)"

# expect_error CODE TEXT COMMAND...: exit code CODE and one line on standard error containing TEXT.
expect_error() {
  local code=$1 text=$2
  shift 2
  "$@" > /dev/null 2> err.txt; local rc=$?
  [ "$rc" = "$code" ] || fail "$* gave exit $rc, not $code"
  [ "$(wc -l < err.txt)" -ge 1 ] && grep -q -- "$text" err.txt || { fail "$*: message"; cat err.txt; }
  if [ "$code" = 1 ] && [ "$(wc -l < err.txt)" != 1 ]; then fail "$*: more than one line"; fi
}

label tall.lbl '\001\000\017\001\005\000\000\000\000\000\000\000' 'ABCDE'
head -c 100 lot.lbl > short.lbl
{ printf '\013'; zeros 164; } > long.prn
expect_error 1 "cannot load missing.lbl" "$bin" -o x.prn missing.lbl
expect_error 1 "cannot load tall.lbl" "$bin" -o x.prn tall.lbl
expect_error 1 "cannot load short.lbl: file is too short" "$bin" -o x.prn short.lbl
expect_error 1 "cannot load long.prn" "$bin" -o x.prn lot.lbl long.prn
# An output file is named with the system's reason; a printer keeps its causes.
expect_error 1 "cannot write /dev/full: No space left on device" "$bin" -o /dev/full lot.lbl
expect_error 1 "cannot write /nonexistent/dir/x: No such file or directory" "$bin" -o /nonexistent/dir/x lot.lbl
expect_error 1 "Printer out of paper." env KESTROVA_PRINTER=/dev/full "$bin" lot.lbl
expect_error 1 "printing to |exit 3 failed: Print command failed. The command ended with exit status 3." env KESTROVA_PRINTER="|exit 3" "$bin" lot.lbl
expect_error 1 "printing to /dev/kestrova-no-lp failed: No such printer. Set KESTROVA_PRINTER to choose one" env KESTROVA_PRINTER=/dev/kestrova-no-lp "$bin" lot.lbl
# No printer: the ways to choose one, -o among them, for printer bytes and pages alike.
no_printer="printing to /dev/kestrova-no-lp failed: No such printer. Set KESTROVA_PRINTER to choose one: a device, a file or |command. Or write to a file with -o FILE.$"
expect_error 1 "$no_printer" env KESTROVA_PRINTER=/dev/kestrova-no-lp "$bin" lot.lbl
expect_error 1 "$no_printer" env KESTROVA_PRINTER=/dev/kestrova-no-lp "$bin" --pages pdf lot.lbl
expect_error 2 "no label file" "$bin"
expect_error 2 "unknown option" "$bin" -x lot.lbl
expect_error 2 "needs a file name" "$bin" lot.lbl -o
expect_error 2 "too many" "$bin" a.lbl b.prn c

help=$(KESTROVA_PRINTER=/tmp/labels.out "$bin" --help); rc=$?
[ "$rc" = 0 ] || fail "--help exit $rc"
printf '%s\n' "$help" | grep -q "^Usage: kestrova-print" || fail "--help usage line"
printf '%s\n' "$help" | grep -q "destination in use: /tmp/labels.out" || fail "--help destination"

# A reader that goes away early ends the tool quietly: a preview has shown
# what was wanted (exit 0); printer bytes cut short end by SIGPIPE as other
# filters do (exit 1 where SIGPIPE was ignored from the start).
# WHAT@SIGPIPE ignored (yes/no)@exit code@ARGS.
label big.lbl '\017\047\015\010\106\000\000\000\000\000\000\000' \
  'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'
closed_pipe_cases=(
  "preview@no@0@--preview big.lbl"
  "preview, SIGPIPE ignored@yes@0@--preview big.lbl"
  "printer bytes@no@141@-o - big.lbl"
  "printer bytes, SIGPIPE ignored@yes@1@-o - big.lbl"
)
for case in "${closed_pipe_cases[@]}"; do
  IFS='@' read -r what ignored code args <<< "$case"
  # shellcheck disable=SC2086
  if [ "$ignored" = yes ]; then
    ( trap '' PIPE; "$bin" $args 2> pipe.err | head -c 10 > /dev/null; exit "${PIPESTATUS[0]}" )
  else
    ( "$bin" $args 2> pipe.err | head -c 10 > /dev/null; exit "${PIPESTATUS[0]}" )
  fi
  rc=$?
  [ "$rc" = "$code" ] || fail "closed pipe, $what: exit $rc, not $code"
  [ ! -s pipe.err ] || { fail "closed pipe, $what: not quiet"; cat pipe.err; }
done

# Interrupted while its job command still runs: the command goes too, rather
# than print half a job.
KESTROVA_PRINTER="|sleep 30 & echo \$! > $work/job.pid; wait" "$bin" lot.lbl 2> /dev/null &
tool=$!
for _ in $(seq 1 100); do [ -s job.pid ] && break; sleep 0.05; done
kill -TERM "$tool"; wait "$tool"; rc=$?
[ "$rc" = 143 ] || fail "interrupted tool gave exit $rc"
job=$(cat job.pid 2>/dev/null)
for _ in $(seq 1 100); do
  state=$(sed 's/.*) //' "/proc/$job/stat" 2>/dev/null | cut -c1)
  [ -z "$state" ] || [ "$state" = Z ] && break
  sleep 0.02
done
[ -z "$state" ] || [ "$state" = Z ] || { fail "the job command still runs after the tool was interrupted"; kill "$job"; }

# A job command still working 10 s after it has taken the whole job is left to
# finish: the print counts as sent and the job's output comes out whole.
# The job's own end (its mv) is what must not have come yet when the tool
# returns, whatever the machine's load does to the clock.
KESTROVA_PRINTER="|cat > slow.part; sleep 15; mv slow.part slow.prn" "$bin" lot.lbl; rc=$?
[ "$rc" = 0 ] || fail "slow job command gave exit $rc"
[ ! -e slow.prn ] || fail "the tool waited for the slow job to end"
for _ in $(seq 1 200); do cmp -s slow.prn lot.expected && break; sleep 0.1; done
cmp -s slow.prn lot.expected || fail "the slow job's output is not whole"

# A file on a full disk is no printer out of paper. Needs a private mount
# namespace for a tiny tmpfs, so it runs only where that is allowed.
mkdir full
if unshare --mount true 2>/dev/null; then
  unshare --mount sh -c 'mount -t tmpfs -o size=4k tmpfs full && "$1" -o full/out.prn big.lbl' \
    sh "$bin" > /dev/null 2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "full disk gave exit $rc"
  grep -q "No space left" err.txt || { fail "full disk: message"; cat err.txt; }
fi

exit $failed
