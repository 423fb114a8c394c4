# The bash completions. kestrova-print: the options --help lists, label and
# printer files (any case) and directories for the operands, CSV files after
# --merge, any file after -o, nothing after a number option, no options after "--".
set -u
here=$(cd "$(dirname "$0")" && pwd)
completion=$here/../../completion/kestrova-print.bash
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

touch A.LBL b.lbl c.Prn 'd e.lbl' list.csv LIST.CSV notes.txt
mkdir sub
. "$completion"
complete -p kestrova-print > /dev/null || fail "no completion registered for kestrova-print"

# offered WORD...: what completing the last WORD offers, sorted, joined by "|".
offered() {
  COMP_WORDS=(kestrova-print "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _kestrova_print
  [ ${#COMPREPLY[@]} = 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
}

# WORDS (the last one being completed, "''" for an empty one) | OFFERED
cases="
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
--fo | --follow
--pr | --preview
a.lbl --h | --header|--help
-- '' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
-- - |
"
while IFS='|' read -r words expected; do
  read -r words <<< "$words"
  [ -n "$words" ] || continue
  read -r expected <<< "$expected"
  eval "set -- $words"
  got=$(offered "$@")
  [ "$got" = "$expected" ] || fail "completing $words: offered '$got', not '$expected'"
done <<< "$cases"

# All options, for "-": those of --help, and "--".
listed=$("$build/kestrova-print" --help | grep -E '^  -' | sed -E 's/^  //; s/  .*//' |
  grep -oE -- '-{1,2}[A-Za-z][A-Za-z-]*' | LC_ALL=C sort -u | paste -sd '|')
[ "$(offered -)" = "$(printf '%s\n' "${listed//|/$'\n'}" -- | LC_ALL=C sort | paste -sd '|')" ] ||
  fail "completion offers '$(offered -)' for -, --help lists '$listed'"

# kestrova: its options, label and printer files and directories for the operands.
. "$here/../../completion/kestrova.bash"
complete -p kestrova > /dev/null || fail "no completion registered for kestrova"
offered_kestrova() {
  COMP_WORDS=(kestrova "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _kestrova
  [ ${#COMPREPLY[@]} = 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
}
cases="
'' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
A.LBL '' | A.LBL|b.lbl|c.Prn|d e.lbl|sub
c | c.Prn
--no | --no-mouse
-- - |
"
while IFS='|' read -r words expected; do
  read -r words <<< "$words"
  [ -n "$words" ] || continue
  read -r expected <<< "$expected"
  eval "set -- $words"
  got=$(offered_kestrova "$@")
  [ "$got" = "$expected" ] || fail "completing kestrova $words: offered '$got', not '$expected'"
done <<< "$cases"
listed=$("$build/kestrova" --help | grep -E '^  +-' | sed -E 's/^ +//; s/  .*//' |
  grep -oE -- '-{1,2}[A-Za-z][A-Za-z-]*' | LC_ALL=C sort -u)
[ "$(offered_kestrova -)" = "$(printf '%s\n' $listed -- | LC_ALL=C sort | paste -sd '|')" ] ||
  fail "kestrova completion offers '$(offered_kestrova -)' for -, --help lists $listed"
exit $failed
