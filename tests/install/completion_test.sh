# The bash completions. kestrova-print: the options --help lists, label and
# printer files (any case) and directories for the operands, CSV files after
# --merge, any file after -o, nothing after a number option, no options after
# "--", the formats after --pages and the stocks that --stocks lists after
# --stock, the barcode types after --user-a and --user-b. kestrova: its
# options, and label and printer files and directories.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

touch A.LBL b.lbl c.Prn 'd e.lbl' list.csv LIST.CSV notes.txt
mkdir sub
. "$here/../../completion/kestrova-print.bash"
. "$here/../../completion/kestrova.bash"
PATH=$build:$PATH
complete -p kestrova-print > /dev/null || fail "no completion registered for kestrova-print"

# offered PROGRAM WORD...: what PROGRAM's completion offers for the last WORD,
# sorted, joined by "|".
offered() {
  local program=$1
  shift
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  "_${program//-/_}"
  [ ${#COMPREPLY[@]} = 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
}

# check PROGRAM CASES: each case is WORDS (the last one being completed, "''"
# for an empty one) | OFFERED; and for "-", the options of --help and "--".
check() {
  local program=$1 words expected got listed
  complete -p "$program" > /dev/null || fail "no completion registered for $program"
  while IFS='|' read -r words expected; do
    read -r words <<< "$words"
    [ -n "$words" ] || continue
    read -r expected <<< "$expected"
    eval "set -- $words"
    got=$(offered "$program" "$@")
    [ "$got" = "$expected" ] || fail "completing $program $words: offered '$got', not '$expected'"
  done <<< "$2"
  listed=$("$build/$program" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' |
    grep -oE -- '-{1,2}[A-Za-z][A-Za-z-]*' | LC_ALL=C sort -u)
  got=$(offered "$program" -)
  [ "$got" = "$(printf '%s\n' $listed -- | LC_ALL=C sort | paste -sd '|')" ] ||
    fail "$program completion offers '$got' for -, --help lists" $listed
}

check kestrova-print "
'' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
b | b.lbl
lot.lbl '' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
--merge '' | LIST.CSV|list.csv|sub
--merge = '' | LIST.CSV|list.csv|sub
--merge = l | list.csv
-o '' | A.LBL|LIST.CSV|b.lbl|c.Prn|d e.lbl|list.csv|notes.txt|sub
--output n | notes.txt
--to-text '' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
--from-text n | notes.txt
--rows '' |
--count = '' |
--copies '' |
--dpi '' |
--pages p | pdf|png
--stock letter-3 | letter-30
--stock = a4-2 | a4-21|a4-24
--user-a e | ean13
--user-b = d | datamatrix
--fo | --follow
--pr | --preview
a.lbl --h | --header|--help
-- '' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
-- - |
"

# --help is made from the tool's option table: each option it shows with a
# value must be completed as a value, so that after it "-" offers no option.
while read -r option; do
  got=$(offered kestrova-print "$option" -)
  case "|$got|" in
    *"|-"*) fail "completing kestrova-print $option -: offered options '$got' where its value goes" ;;
  esac
done < <("$build/kestrova-print" --help | sed -n -E 's/^  (-[A-Za-z], )?(--[a-z-]+) [A-Z]+.*/\2/p')

check kestrova "
'' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
A.LBL '' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
c | c.Prn
--no | --no-mouse
-- - |
"
exit $failed
