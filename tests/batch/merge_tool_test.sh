# kestrova-print --preview and --merge: outputs compared byte for byte with
# the expected files of merge/, the preview against the printed bytes, lists
# (from a file or standard input) refused before anything is printed, copies,
# and the run overrides.
source "$(dirname "$0")/tool_lib.sh"
expected=$here/merge

# same NAME FILE: FILE holds the bytes of merge/NAME.
same() { cmp -s "$2" "$expected/$1" || { fail "$1 differs"; diff <(cat -A "$expected/$1") <(cat -A "$2") | head; }; }

# Count 3, height 2, 2 across, width 10, spacing 1, margin 2, width -3,
# start 7; Emphasis on "ot", Reset on the number's cell.
label lot.lbl '\003\000\002\002\012\001\002\375\007\000\000\000' 'Lot \016     '
printf '\001\001\000\200' | dd of=lot.lbl bs=1 seek=1007 conv=notrunc status=none
{
  printf '\002\033\105'; zeros 8      # EmphasisOn
  printf '\002\033\106'; zeros 8      # EmphasisOff
  zeros $((11 * 12))
  printf '\002\033\100'; zeros 8      # ResetPrinter
} > codes.prn

"$bin" -o lot.prn lot.lbl codes.prn || fail "printing lot.lbl"
same lot.prn lot.prn
NO_COLOR= "$bin" --preview lot.lbl codes.prn > lot.txt || fail "preview of lot.lbl"
same lot.txt lot.txt
# The plain preview is the printed text without its codes (here ESC and one byte).
sed 's/\x1b.//g; s/\r$//' lot.prn | cmp -s - lot.txt || fail "preview and print disagree"
"$bin" --preview --rows 1 lot.lbl codes.prn | cmp -s - <(head -n 3 lot.txt) || fail "--rows 1"
# --start and --count for one run.
"$bin" --preview --start 98 --count 1 lot.lbl codes.prn > one.txt
[ "$(cat one.txt)" = "$(printf '  Lot 098   \n            \n')" ] || { fail "--start/--count"; cat one.txt; }

# Two across, width 12, number width 1: "Name:" and field 1 with 6 cells of
# room; field 2 with 2 cells, field 3 with 4, then the number. The list has a
# header, a quoted comma and line break, a value cut to its room, a
# character code page 437 lacks and a record with fields missing.
label name.lbl '\003\000\002\002\014\000\000\001\001\000\000\000' 'Name:\001      ' '\002 \003   #\016   '
"$bin" -o name.prn --merge "$expected/list.csv" --header name.lbl codes.prn 2> err.txt || fail "merge"
same name.prn name.prn
grep -q '^kestrova-print: 1 characters not in code page 437' err.txt || { fail "unmapped count"; cat err.txt; }
# The record that begins on line 2 runs on to line 3: its line is where it began.
grep -qx 'kestrova-print: 3 values were cut to fit their fields, the first on line 2 (field 2)' err.txt ||
  { fail "cut count"; cat err.txt; }
"$bin" --preview --merge "$expected/list.csv" --header name.lbl codes.prn > name.txt 2> /dev/null
same name.txt name.txt
tr -d '\r' < name.prn | iconv -f CP437 -t UTF-8 | cmp -s - name.txt || fail "merge preview and print disagree"

# A bad list: exit 1, its line and reason, and nothing printed.
printf 'a,b\n"c\nd",e\nf,"g\n' > open.csv
printf 'a\nb\n1,2,3,4,5,6,7,8,9,10\n' > wide.csv
printf 'a\n\xe9t\xe9\n' > latin1.csv
printf 'a\nslash\xe0\x80\xaf\n' > overlong.csv  # "/" spelt in three bytes
printf 'a\nb\nc,\xed\xa0\x80\n' > surrogate.csv
for bad in "open.csv:4: a quote that is never closed" "wide.csv:3: more than 9 fields" \
           "latin1.csv:2: text that is not UTF-8" "overlong.csv:2: text that is not UTF-8" \
           "surrogate.csv:3: text that is not UTF-8"; do
  file=${bad%%:*} rest=${bad#*:}
  "$bin" -o out.prn --merge "$file" name.lbl > /dev/null 2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "$file gave exit $rc"
  grep -q "$file: line ${rest%%:*}:${rest#*:}" err.txt || { fail "$file message"; cat err.txt; }
  [ ! -e out.prn ] || { fail "$file: something was printed"; rm -f out.prn; }
  "$bin" --preview --merge "$file" name.lbl > out.txt 2> /dev/null
  [ ! -s out.txt ] || fail "$file: something was previewed"
done
# The list on standard input: the same bytes as from the file; a bad record
# gives its line and no output.
"$bin" -o stdin.prn --merge - --header name.lbl codes.prn < "$expected/list.csv" 2> /dev/null ||
  fail "merge from standard input"
cmp -s stdin.prn name.prn || fail "merge from standard input differs from the file's"
cat "$expected/list.csv" | "$bin" -o piped.prn --merge - --header name.lbl codes.prn 2> /dev/null
cmp -s piped.prn name.prn || fail "merge from a pipe differs from the file's"
cat wide.csv | "$bin" -o out.prn --merge - name.lbl > /dev/null 2> err.txt; rc=$?
[ "$rc" = 1 ] || fail "bad record on standard input gave exit $rc"
grep -q "standard input: line 3: more than 9 fields" err.txt || { fail "standard input message"; cat err.txt; }
[ ! -e out.prn ] || { fail "bad record on standard input: something was printed"; rm -f out.prn; }
"$bin" --merge - - < /dev/null > /dev/null 2>&1; [ $? = 2 ] || fail "list and label both on standard input"

# Copies: each label N times, the numbers counting on, or kept per label
# with --same-number; with a list, each record's copies.
# OPTIONS@LIST (or none)@the labels' first line, one "|" a row of labels.
copies_cases=(
  "--copies 3@@  Lot 007   Lot 008   |  Lot 009   Lot 010   |  Lot 011   Lot 012   |  Lot 013   Lot 014   |  Lot 015   "
  "--copies 3 --same-number@@  Lot 007   Lot 007   |  Lot 007   Lot 008   |  Lot 008   Lot 008   |  Lot 009   Lot 009   |  Lot 009   "
  "--copies=2 --count 1@@  Lot 007   Lot 008   "
  "--copies 3@A,1|B,2@Name:A      Name:A      |Name:A      Name:B      |Name:B      Name:B      "
)
for case in "${copies_cases[@]}"; do
  IFS='@' read -r args list want <<< "$case"
  if [ -n "$list" ]; then
    # shellcheck disable=SC2086
    printf '%s\n' "${list//|/$'\n'}" | "$bin" --preview --merge - $args name.lbl > copies.txt
    # shellcheck disable=SC2086
    printf '%s\n' "${list//|/$'\n'}" | "$bin" --preview --merge - $args --same-number name.lbl > same.txt
    numbers=$(grep -o '#[0-9]' copies.txt | paste -sd ' ') same=$(grep -o '#[0-9]' same.txt | paste -sd ' ')
    [ "$numbers" = "#1 #2 #3 #4 #5 #6" ] || fail "$args with a list: numbers $numbers"
    [ "$same" = "#1 #1 #1 #2 #2 #2" ] || fail "$args --same-number with a list: numbers $same"
    got=$(awk 'NR % 2 == 1' copies.txt | paste -sd '|')
  else
    # shellcheck disable=SC2086
    got=$("$bin" --preview $args lot.lbl codes.prn | awk 'NR % 3 == 1' | paste -sd '|')
  fi
  [ "$got" = "$want" ] || fail "$args: got '$got'"
done
# Values cut to fit their rooms are counted on standard error with the first
# one's line and field, the same whichever way the list comes and the labels go;
# blanks cut from a value's end are no loss. The run still succeeds.
# LIST (a "|" a line)@the message, or none.
cut_cases=(
  "Ann,Os,Berg|Bo,x,Bergen@kestrova-print: 1 value was cut to fit its field, on line 2 (field 3)"
  "Ann Lee,\"Os  \",\"Berg   \"@"
  "Bartholomew,Oslo,Molde|Cy|Di,Bergen@kestrova-print: 4 values were cut to fit their fields, the first on line 1 (field 1)"
)
for case in "${cut_cases[@]}"; do
  list=${case%%@*} want=${case#*@}
  printf '%s\n' "${list//|/$'\n'}" > cut.csv
  for how in "-o cut.prn --merge cut.csv" "--preview --merge cut.csv" "-o cut.prn --merge -" "--preview --merge - --follow"; do
    # shellcheck disable=SC2086
    "$bin" $how name.lbl < cut.csv > /dev/null 2> err.txt; rc=$?
    [ "$rc" = 0 ] || fail "$list ($how): exit $rc"
    [ "$(cat err.txt)" = "$want" ] || fail "$list ($how): '$(cat err.txt)', not '$want'"
  done
done

# Sequence numbers past 2147483647 would wrap to negative ones and be cut
# short: a run that would take one prints nothing and names the first label
# that would, with exit code 1; one that ends on the largest prints. two.lbl
# has a number on each of its 2 lines, 2 labels across: a row numbers its
# lines in turn, so label 1's second number comes after label 2's first. On
# a sheet each label stands alone and takes its numbers together.
label two.lbl '\002\000\002\002\004\000\000\000\000\000\000\000' '\016   ' '\016   '
# ARGUMENTS@RECORDS (merged from standard input)@the label named, or none.
past_cases=(
  "--start 2147483645 lot.lbl@@"
  "--start 2147483645 --count 4 lot.lbl@@4"
  "--start 2147483640 --copies 3 lot.lbl@@9"
  "--start 2147483645 --copies 3 --same-number lot.lbl@@"
  "--start 2147483646 --copies 3 --same-number lot.lbl@@7"
  "--start 2147483646 --count 1 two.lbl@@"
  "--start 2147483646 two.lbl@@1"
  "--start 2147483646 --stock letter-30 two.lbl@@2"
  "--start 2147483646 lot.lbl@3@3"
  "--start 2147483645 --copies 2 lot.lbl@2@4"
  "--start 2147483646 --copies 2 lot.lbl@1@"
)
for case in "${past_cases[@]}"; do
  IFS='@' read -r args records want <<< "$case"
  merge=()
  [ -n "$records" ] && merge=(--merge -)
  for how in -o --preview; do
    out=(--preview)
    [ "$how" = -o ] && out=(-o past.out)
    case $args in *--stock*) [ "$how" = --preview ] && continue; out=(-o past.pdf) ;; esac
    # shellcheck disable=SC2086
    seq "${records:-0}" | "$bin" "${out[@]}" "${merge[@]}" $args > past.txt 2> err.txt; rc=$?
    if [ -n "$want" ]; then
      [ "$rc" = 1 ] || fail "$args ($how, $records records): exit $rc"
      [ "$(cat err.txt)" = "kestrova-print: label $want would be numbered past 2147483647: nothing printed" ] ||
        fail "$args ($how, $records records): '$(cat err.txt)'"
      [ ! -e past.out ] && [ ! -e past.pdf ] && [ ! -s past.txt ] || fail "$args ($how): something was printed"
    else
      [ "$rc" = 0 ] || fail "$args ($how, $records records): exit $rc: $(cat err.txt)"
      case $args in *--stock*) continue ;; esac
      grep -qa -- "2147483647" past.out past.txt 2> /dev/null || fail "$args ($how): not numbered up to the largest"
      grep -qa -- "-2147" past.out past.txt 2> /dev/null && fail "$args ($how): a number wrapped"
    fi
    rm -f past.out past.pdf
  done
done
# Followed, the records that fit print and the run stops at the first that
# would pass, with its line.
seq 3 | "$bin" --preview --merge - --follow --start 2147483646 lot.lbl > past.txt 2> err.txt; rc=$?
[ "$rc" = 1 ] && [ "$(grep -c '#' past.txt)" = 0 ] && [ "$(grep -co 'Lot 214748364[67]' past.txt)" = 1 ] &&
  [ "$(cat err.txt)" = "kestrova-print: standard input: line 3: label 3 would be numbered past 2147483647; the run stops" ] ||
  { fail "followed run past the largest: exit $rc"; cat past.txt err.txt; }

# A byte-order mark at the start of a list is no text: dropped from a file,
# from standard input and from a followed list, before a header as before a
# record; nothing is counted as missing.
printf '\xef\xbb\xbfName,Street,Town\nAnn,Os,Berg\n' > header.csv
printf '\xef\xbb\xbfAnn,Os,Berg\n' > bom.csv
for how in "--merge bom.csv" "--merge -" "--merge - --follow" "--header --merge header.csv" \
           "--header --merge - --follow"; do
  list=bom.csv
  case $how in *--header*) list=header.csv ;; esac
  # shellcheck disable=SC2086
  "$bin" --preview $how name.lbl < $list > bom.txt 2> err.txt; rc=$?
  [ "$rc" = 0 ] && [ "$(head -n 1 bom.txt)" = "Name:Ann    " ] && [ ! -s err.txt ] ||
    { fail "byte-order mark ($how): exit $rc"; cat bom.txt err.txt; }
done

"$bin" -o copies.prn --copies 3 lot.lbl codes.prn
sed 's/\x1b.//g; s/\r$//' copies.prn | cmp -s - <(NO_COLOR= "$bin" --preview --copies 3 lot.lbl codes.prn) ||
  fail "--copies 3 printed and previewed disagree"
"$bin" --copies 0 lot.lbl > /dev/null 2>&1; [ $? = 2 ] || fail "--copies 0"

"$bin" --rows 2 lot.lbl > /dev/null 2>&1; [ $? = 2 ] || fail "--rows without --preview"
"$bin" --count 70000 lot.lbl > /dev/null 2>&1; [ $? = 2 ] || fail "--count out of range"

help=$("$bin" --help)
for option in --preview --rows --merge --header --start --count --follow --copies --same-number; do
  printf '%s\n' "$help" | grep -q -- "^  $option" || fail "--help lacks $option"
done
exit $failed
