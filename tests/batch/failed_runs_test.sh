# kestrova-print runs that cannot do what was asked fail, and say what and
# where: a closed standard input or output (which no temporary file may take
# over), a TMPDIR that does not exist, a full device, a print command that
# fails on a followed record; a run that needs no closed descriptor still prints.
source "$(dirname "$0")/tool_lib.sh"

label name.lbl '\003\000\001\001\014\000\000\001\001\000\000\000' 'Name:\001      '
printf 'Ann\nBo\n' > list.csv
"$bin" -o want.prn --merge list.csv name.lbl || fail "the plain run"
"$bin" --to-text name.lbl > name.txt || fail "--to-text"

# WHAT @ ENVIRONMENT @ REDIRECTIONS @ EXIT @ MESSAGE (a fixed string; "-" for none) @ ARGUMENTS
# Each run writes nothing to out.prn but where it exits 0, then want.prn's bytes.
cases=(
  "list from a closed input@@<&-@1@cannot read standard input: Bad file descriptor@-o out.prn --merge - name.lbl"
  "followed list from a closed input@@<&-@1@cannot read standard input: Bad file descriptor@-o out.prn --merge - --follow name.lbl"
  "text from a closed input@@<&-@1@cannot read standard input: Bad file descriptor@--from-text - -o out.lbl"
  "list kept, output closed@@< list.csv >&-@1@cannot write standard output: Bad file descriptor@-o - --merge - name.lbl"
  "preview to a closed output@@>&-@1@cannot write standard output: Bad file descriptor@--preview name.lbl"
  "text to a closed output@@>&-@1@cannot write standard output: Bad file descriptor@--to-text name.lbl"
  "help to a closed output@@>&-@1@cannot write standard output: Bad file descriptor@--help"
  "list kept, all closed@@< list.csv >&- 2>&-@1@-@-o - --merge - name.lbl"
  "a file, output closed@@< list.csv >&-@0@-@-o out.prn --merge - name.lbl"
  "a file, error output closed@@< list.csv 2>&-@0@-@-o out.prn --merge - name.lbl"
  "no TMPDIR@TMPDIR=$work/gone@< list.csv@1@cannot keep standard input in $work/gone: No such file or directory@-o out.prn --merge - name.lbl"
  "text to a full device@@@1@cannot write /dev/full: No space left on device@--from-text name.txt -o /dev/full"
)
for case in "${cases[@]}"; do
  IFS='@' read -r what environment redirections code message args <<< "$case"
  rm -f out.prn out.lbl
  eval "$environment \"\$bin\" $args $redirections" 2> err.txt; rc=$?
  [ "$rc" = "$code" ] || fail "$what: exit $rc, not $code"
  if [ "$message" = - ]; then
    [ ! -s err.txt ] || { fail "$what: a message"; cat err.txt; }
  else
    [ "$(wc -l < err.txt)" = 1 ] && grep -qF -- "kestrova-print: $message" err.txt ||
      { fail "$what: message"; cat err.txt; }
  fi
  if [ "$code" = 0 ]; then
    cmp -s out.prn want.prn || fail "$what: printed bytes"
  else
    [ ! -e out.prn ] && [ ! -e out.lbl ] || fail "$what: an output was made"
  fi
done

# A followed record whose print command fails: the record's line, the cause
# and the command's exit status; the run stops there.
printf 'Ann\nBo\n' | KESTROVA_PRINTER='|cat > /dev/null; exit 3' \
  "$bin" --merge - --follow name.lbl 2> err.txt; rc=$?
[ "$rc" = 1 ] || fail "failed follow command: exit $rc"
grep -qxF "kestrova-print: standard input: line 1: printing to |cat > /dev/null; exit 3 failed: Print command failed. The command ended with exit status 3." err.txt ||
  { fail "failed follow command: message"; cat err.txt; }
exit $failed
