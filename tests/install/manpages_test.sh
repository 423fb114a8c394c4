# The man pages list exactly the options each program's --help lists and
# exactly the exit statuses the command-line table tries, carry the version
# the programs report, and lint clean (groff -ww, mandoc -T lint
# and man --warnings, where each is installed).
set -u
here=$(cd "$(dirname "$0")" && pwd)
pages=$(cd "$here/../../man" && pwd)
build=$(cd "$1" && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# help_options PROGRAM: the options named on the option lines of --help
# ("  -o, --output FILE  what it does", or GNU's "      --long" for an
# option without a short form), one a line, sorted.
help_options() {
  "$build/$1" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' |
    grep -oE -- '-{1,2}[A-Za-z][A-Za-z-]*' | LC_ALL=C sort -u
}

# page_options PAGE: the options named in the tags of the OPTIONS section.
page_options() {
  awk '/^\.SH/ { section = $2 } section == "OPTIONS" && tag { print } { tag = /^\.TP/ }' "$1" |
    sed 's/\\-/-/g' | grep -oE -- '(^|[^A-Za-z-])-{1,2}[A-Za-z][A-Za-z-]*' | sed 's/^[^-]*//' |
    LC_ALL=C sort -u
}

for program in kestrova kestrova-print; do
  page=$pages/$program.1
  listed=$(help_options "$program")
  [ -n "$listed" ] || fail "$program --help lists no options"
  [ "$listed" = "$(page_options "$page")" ] ||
    { fail "$program.1 and --help list other options"; diff <(echo "$listed") <(page_options "$page"); }
  version=$("$build/$program" --version | head -n 1 | sed 's/.* //')
  grep -q "^\.TH .* \"Kestrova $version\"" "$page" || fail "$program.1 is not of version $version"
done

# page_statuses PAGE: the tags of the EXIT STATUS section ("0", "128+n"), sorted.
page_statuses() {
  awk '/^\.SH/ { section = $0; next } section ~ /EXIT STATUS/ && tag { print } { tag = /^\.TP/ }' "$1" |
    sed -E 's/^\.[BI]R? //; s/"//g' | LC_ALL=C sort -u
}

# table_statuses PROGRAM PAGE_STATUSES: the exit codes the command-line table
# of tests/batch/command_line_test.sh tries, as the page would name them: a
# code above 128 that the page does not list by number is a signal's, 128+n,
# except a closed pipe's, which the page must list by number. Statuses that
# need a terminal are tried elsewhere, named in $elsewhere.
table_statuses() {
  local page=$2 code output
  { sed -n -E "s/^$1 \| ([0-9]+) \| ([a-z]+) \|.*/\1 \2/p" "$here/../batch/command_line_test.sh"
    printf '%s\n' "$elsewhere" | sed -n -E "s/^$1 ([0-9]+) .*/\1 terminal/p"; } |
  while read -r code output; do
    if grep -qx "$code" <<< "$page" || [ "$code" -le 128 ] || [ "$output" = closed ]; then
      echo "$code"
    else
      echo "128+n"
    fi
  done | LC_ALL=C sort -u
}
# PROGRAM STATUS FILE: a status that a test needing a terminal tries, in FILE.
elsewhere="kestrova 255 tests/toolkit/screen_test.cpp
kestrova 255 tests/terminal/break_exit_test.sh
kestrova 143 tests/terminal/unsaved_work_test.sh"
while read -r program code file; do
  grep -q "$code" "$here/../../$file" || fail "$file does not try $program's exit status $code"
done <<< "$elsewhere"

for program in kestrova kestrova-print; do
  listed=$(page_statuses "$pages/$program.1")
  tried=$(table_statuses "$program" "$listed")
  [ "$listed" = "$tried" ] ||
    { fail "$program.1 EXIT STATUS and the command-line table differ"; diff <(echo "$listed") <(echo "$tried"); }
done

linted=0
for page in "$pages"/*.1; do
  if command -v groff > /dev/null; then
    linted=1
    out=$(groff -ww -z -man "$page" 2>&1)
    [ -z "$out" ] || { fail "groff warns on ${page##*/}"; echo "$out"; }
  fi
  if command -v mandoc > /dev/null; then
    linted=1
    out=$(mandoc -T lint "$page" 2>&1)
    [ -z "$out" ] || { fail "mandoc warns on ${page##*/}"; echo "$out"; }
  fi
  if command -v man > /dev/null && command -v groff > /dev/null; then
    # How lintian reads a page.
    out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)
    [ -z "$out" ] || { fail "man --warnings on ${page##*/}"; echo "$out"; }
  fi
  if command -v groff > /dev/null; then
    # A print command in a bold run keeps its blanks as rendered ("|lp -d
    # office", never "|lp-doffice"): each quoted command names its words apart.
    glued=$(groff -man -Tutf8 -P-cbou -rLL=300n -rHY=0 "$page" 2> /dev/null |
      grep -o "KESTROVA_PRINTER='|[^']*'" | grep -v "|lp .*-d " | grep "lp")
    [ -z "$glued" ] || fail "${page##*/} renders a print command without its blanks: $glued"
  fi
done
[ "$failed" = 0 ] || exit 1
if [ "$linted" = 0 ]; then
  echo "SKIP: the man pages were not linted: neither groff (groff-base) nor mandoc is installed"
  exit 77
fi
exit 0
