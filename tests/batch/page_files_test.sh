# kestrova-print's page files replace old files as printer bytes do: owner,
# group and mode kept, a read-only file refused, a hard link kept; a run of
# PNG or SVG pages replaces all its files or none; an ending signal leaves no
# temporary file.
source "$(dirname "$0")/tool_lib.sh"
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000

# A roll label: a page a row, so --count N makes N pages.
{ echo "label definition"; printf '%s\n' "Number of labels: 3" "Height of labels: 6" "Width of labels: 35" \
  "Space Between labels: 0" 'line 1: "Roll"'; } > roll.txt
"$bin" --from-text roll.txt -o roll.lbl || fail "building roll.lbl"
snapshot() { find . -maxdepth 1 -name 'out*' -type f -exec md5sum {} + | sort; ls -A; }
temporaries() { compgen -G '.out*' | tr '\n' ' '; }
echo old > old.txt

# WHAT|FILE|ARGUMENTS: one page written over FILE, by -o or by the printer
# destination (the way F4's pages go).
writers=(
  "-o's PDF|out.pdf|-o out.pdf"
  "-o's PNG|out.png|-o out.png --dpi 36"
  "-o's SVG|out.svg|-o out.svg"
  "the file printer's PDF|out.prt|--pages pdf"
)
for writer in "${writers[@]}"; do
  IFS='|' read -r what file args <<< "$writer"
  run() { KESTROVA_PRINTER=$work/$file "$bin" --count 1 $args roll.lbl 2> err.txt; }
  # A 0600 file comes back 0600; another user's file stays theirs.
  rm -f "$file"; echo old > "$file"; chmod 0600 "$file"
  [ "$(id -u)" = 0 ] && chown 65534:65534 "$file"
  owner=$(stat -c %u:%g "$file")
  run || fail "$what over a 0600 file: exit $?, $(cat err.txt)"
  [ "$(stat -c %a "$file")" = 600 ] || fail "$what: mode $(stat -c %a "$file"), not 600"
  [ "$(stat -c %u:%g "$file")" = "$owner" ] || fail "$what: owner $(stat -c %u:%g "$file"), not $owner"
  cmp -s "$file" old.txt && fail "$what: the file was not written"
  # A read-only file is refused, whoever runs the tool, as printer bytes are.
  rm -f "$file"; echo old > "$file"; chmod 0444 "$file"
  run; rc=$?
  [ "$rc" = 1 ] && grep -qE "(cannot write|printing to) .*$file.*(Permission denied|No permission)" err.txt ||
    fail "$what over a read-only file: exit $rc, $(cat err.txt)"
  cmp -s "$file" old.txt && [ "$(stat -c %a "$file")" = 444 ] || fail "$what: the read-only file changed"
  # A hard link is kept: the file is written in place.
  rm -f "$file" other; echo old > "$file"; ln "$file" other
  run || fail "$what over a linked file: exit $?, $(cat err.txt)"
  [ "$(stat -c %h "$file")" = 2 ] && cmp -s "$file" other && ! cmp -s other old.txt ||
    fail "$what: the hard link was lost"
  [ -z "$(temporaries)" ] || fail "$what: temporary files left: $(temporaries)"
  rm -f "$file" other
done
# Printer bytes, for the same read-only file: the same words.
echo old > out.prn; chmod 0444 out.prn
"$bin" -o out.prn roll.lbl 2> bytes.txt; rc=$?
[ "$rc" = 1 ] && [ "$(cat bytes.txt)" = "kestrova-print: cannot write out.prn: Permission denied" ] &&
  [ "$(cat out.prn)" = old ] || fail "printer bytes over a read-only file: exit $rc, $(cat bytes.txt)"
echo old > out.png; chmod 0444 out.png
"$bin" --count 1 -o out.png roll.lbl 2> err.txt
[ "$(sed 's/out.png/out.prn/' err.txt)" = "$(cat bytes.txt)" ] || fail "page words: $(cat err.txt)"
rm -f out.prn out.png

# A run of PNG or SVG pages that cannot write page k changes no page: the
# earlier pages keep their old bytes, and no temporary file stays.
# WHAT|FORMAT|THE FAULT (a shell command)|THE MESSAGE
faults=(
  "a directory at page 3|png|mkdir out-3.png|cannot write out-3.png: Is a directory"
  "a read-only page 2|svg|chmod 0444 out-2.svg|cannot write out-2.svg: Permission denied"
  "a FIFO at page 3|png|mkfifo out-3.png|cannot write out-3.png: a page file must be a regular file"
)
for case in "${faults[@]}"; do
  IFS='|' read -r what format fault message <<< "$case"
  rm -rf out*
  echo old 1 > "out-1.$format"; echo old 2 > "out-2.$format"
  eval "$fault"
  before=$(snapshot)
  "$bin" --count 4 -o "out.$format" roll.lbl 2> err.txt; rc=$?
  [ "$rc" = 1 ] && [ "$(cat err.txt)" = "kestrova-print: $message" ] || fail "$what: exit $rc, $(cat err.txt)"
  [ "$(snapshot)" = "$before" ] || fail "$what: files changed: $(ls -A)"
  [ -z "$(temporaries)" ] || fail "$what: temporary files left: $(temporaries)"
done
rm -rf out*
# The same run, whole: every page replaced.
echo old 1 > out-1.png
"$bin" --count 4 --dpi 36 -o out.png roll.lbl && [ "$(ls out*)" = "$(printf 'out-%s.png\n' 1 2 3 4)" ] &&
  [ "$(head -c 4 out-1.png | tail -c 3)" = PNG ] || fail "a whole run of 4 PNG pages: $(ls -A)"
rm -f out*

# SIGTERM or SIGINT in the middle of a long page run, caught stopped once a
# temporary file is there: no temporary file stays, the old files are whole.
# WHAT|SIGNAL|THE FILE A TEMPORARY ONE IS SEEN FOR|ARGUMENTS
signals=(
  "PNG pages, SIGTERM|TERM|-o out.png --count 400 --dpi 72"
  "PNG pages, SIGINT|INT|-o out.png --count 400 --dpi 72"
  "SVG pages, SIGINT|INT|-o out.svg --count 400"
  "a PDF, SIGINT|INT|-o out.pdf --count 40000"
  "the file printer, SIGINT|INT|--pages pdf --count 40000"
)
for case in "${signals[@]}"; do
  IFS='|' read -r what sig args <<< "$case"
  echo old > out-1.png; echo old > out.pdf; echo old > out.prt
  # Started with the signal's default action (a background job ignores SIGINT).
  # shellcheck disable=SC2086
  KESTROVA_PRINTER=$work/out.prt env --default-signal=INT "$bin" $args roll.lbl 2> /dev/null &
  tool=$!
  seen=
  for _ in $(seq 1 2000); do
    [ -n "$(temporaries)" ] && kill -STOP "$tool" && { seen=1; break; }
    kill -0 "$tool" 2> /dev/null || break
    sleep 0.01
  done
  [ -n "$seen" ] || fail "$what: the run was not caught in its middle"
  kill -"$sig" "$tool"; kill -CONT "$tool"
  wait "$tool"; rc=$?
  [ "$rc" = $((128 + $(kill -l "$sig"))) ] || fail "$what: exit $rc"
  [ -z "$(temporaries)" ] || fail "$what: temporary files left: $(temporaries)"
  [ "$(cat out-1.png out.pdf out.prt)" = "$(printf 'old\nold\nold')" ] || fail "$what: an old file changed"
  rm -f out*
done
exit $failed
