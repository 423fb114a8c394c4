# Both programs' command lines by the GNU conventions, as a table: --help,
# --version and their short forms, unknown options (one line naming the
# option, then where to read more, exit 2), an answer that cannot be written
# (exit 1), "--" ending the options, options after the files, values given
# as --name=value or attached to the short option, short options grouped
# alike in both (-hV), kestrova's file operands (one of each kind), and the
# statuses of a closed pipe (141) and of a signal (128 + n). The man pages'
# EXIT STATUS sections are checked against this table.
source "$(dirname "$0")/tool_lib.sh"

# One label "Lot 007", also under a name that looks like an option.
label lot.lbl '\001\000\001\001\007\000\000\375\007\000\000\000' 'Lot \016'
cp lot.lbl ./-lot.lbl

# PROGRAM | EXIT | OUTPUT | STDOUT | STDERR | ARGUMENTS
# OUTPUT is "pipe" (standard output read back), "full" (/dev/full),
# "closed" (a pipe whose reader has gone) or "term" (standard input a FIFO
# that gives nothing, SIGTERM sent once it has a writer);
# STDOUT and STDERR are extended regular expressions their first line must
# match, "-" for nothing at all. Exit 0 writes nothing on standard error,
# exit 1 one line, exit 2 two: the message and "Try 'PROGRAM --help'.".
cases='
kestrova-print | 0 | pipe | ^kestrova-print \(Kestrova\) [0-9.]+$ | - | --version
kestrova-print | 0 | pipe | ^kestrova-print \(Kestrova\) [0-9.]+$ | - | -V
kestrova-print | 0 | pipe | ^Usage: kestrova-print | - | --help
kestrova-print | 0 | pipe | ^Usage: kestrova-print | - | -h
kestrova-print | 0 | pipe | ^Usage: kestrova-print | - | lot.lbl --help --bogus
kestrova-print | 1 | full | - | ^kestrova-print: cannot write standard output: No space left | --help
kestrova-print | 1 | full | - | ^kestrova-print: cannot write standard output: No space left | --version
kestrova-print | 2 | pipe | - | ^kestrova-print: unknown option .--bogus.$ | --bogus lot.lbl
kestrova-print | 2 | pipe | - | ^kestrova-print: unknown option .--bogus.$ | lot.lbl --bogus=1
kestrova-print | 2 | pipe | - | ^kestrova-print: unknown option .-x.$ | -x lot.lbl
kestrova-print | 2 | pipe | - | ^kestrova-print: unknown option .-x.$ | -xh lot.lbl
kestrova-print | 0 | pipe | ^Usage: kestrova-print | - | -hx lot.lbl --bogus
kestrova-print | 2 | pipe | - | ^kestrova-print: unknown option .--help2.$ | --help2
kestrova-print | 0 | pipe | ^Usage: kestrova-print | - | -hV
kestrova-print | 0 | pipe | ^kestrova-print \(Kestrova\) [0-9.]+$ | - | -Vh
kestrova-print | 2 | pipe | - | ^kestrova-print: option .--preview. takes no value$ | --preview=yes lot.lbl
kestrova-print | 2 | pipe | - | ^kestrova-print: option .-o. needs a file name$ | lot.lbl -o
kestrova-print | 2 | pipe | - | ^kestrova-print: option .--merge. needs a file name$ | lot.lbl --merge
kestrova-print | 2 | pipe | - | ^kestrova-print: --count takes a whole number from 0 to 65535, not x$ | --count=x lot.lbl
kestrova-print | 2 | pipe | - | ^kestrova-print: --copies takes a whole number from 1 to 9999, not 0$ | --copies 0 lot.lbl
kestrova-print | 2 | pipe | - | ^kestrova-print: --rows takes a whole number of 0 or more, not -1$ | --preview --rows -1 lot.lbl
kestrova-print | 2 | pipe | - | ^kestrova-print: --count does not go with --merge | --count 2 --merge list.csv lot.lbl
kestrova-print | 2 | pipe | - | ^kestrova-print: no label file given$ | -o -
kestrova-print | 0 | pipe | ^Lot 007 | - | lot.lbl -o -
kestrova-print | 0 | pipe | ^Lot 007 | - | lot.lbl --output=-
kestrova-print | 0 | pipe | ^Lot 007 | - | -o- lot.lbl
kestrova-print | 0 | pipe | ^Lot 010 | - | --start=10 -o - lot.lbl
kestrova-print | 0 | pipe | ^Lot 007 | - | -o - -- -lot.lbl
kestrova-print | 1 | pipe | - | ^kestrova-print: cannot load --help: | -o - -- --help
kestrova-print | 141 | closed | - | - | -o - lot.lbl
kestrova-print | 143 | term | - | - | --merge - --follow -o - lot.lbl
kestrova | 0 | pipe | ^kestrova \(Kestrova\) [0-9.]+$ | - | --version
kestrova | 0 | pipe | ^kestrova \(Kestrova\) [0-9.]+$ | - | -V
kestrova | 0 | pipe | ^Usage: kestrova | - | --help
kestrova | 0 | pipe | ^Usage: kestrova | - | -h
kestrova | 0 | pipe | ^Usage: kestrova | - | -hV
kestrova | 0 | pipe | ^kestrova \(Kestrova\) [0-9.]+$ | - | -Vh
kestrova | 1 | full | - | ^kestrova: cannot write standard output: No space left | --help
kestrova | 1 | full | - | ^kestrova: cannot write standard output: No space left | -V
kestrova | 2 | pipe | - | ^kestrova: unknown option .--bogus.$ | --bogus
kestrova | 2 | pipe | - | ^kestrova: unknown option .-x.$ | -x
kestrova | 2 | pipe | - | ^kestrova: unknown option .-x.$ | -xh
kestrova | 0 | pipe | ^Usage: kestrova | - | -hx --bogus
kestrova | 0 | pipe | ^Usage: kestrova | - | lot.lbl --help --bogus
kestrova | 2 | pipe | - | ^kestrova: a second label file .LOT.LBL.$ | lot.lbl LOT.LBL
kestrova | 2 | pipe | - | ^kestrova: a second printer definition .b.PRN.$ | a.prn b.PRN lot.lbl
kestrova | 2 | pipe | - | ^kestrova: a second label file .new.$ | lot.lbl new
kestrova | 1 | pipe | - | ^kestrova: | -- --help
kestrova | 1 | pipe | - | ^kestrova: | --
'

# matches FILE PATTERN: the first line of FILE matches, or FILE is empty for "-".
matches() {
  if [ "$2" = - ]; then [ ! -s "$1" ]; else head -n 1 "$1" | grep -qE -- "$2"; fi
}

while IFS='|' read -r program code output stdout stderr arguments; do
  [ -n "$program" ] || continue
  for field in program code output stdout stderr arguments; do
    read -r "$field" <<< "${!field}"
  done
  read -r -a argv <<< "$arguments"
  if [ "$output" = full ]; then
    "$build/$program" "${argv[@]}" < /dev/null > /dev/full 2> err.txt; rc=$?
    : > out.txt
  elif [ "$output" = closed ]; then
    # A FIFO held open for reading and writing, then only for writing: its
    # reader is gone. SIGPIPE as a shell leaves it, whatever ctest's was.
    rm -f out.fifo; mkfifo out.fifo
    exec 5<> out.fifo 6> out.fifo 5<&-
    env --default-signal=PIPE "$build/$program" "${argv[@]}" < /dev/null >&6 2> err.txt; rc=$?
    exec 6>&-
    : > out.txt
  elif [ "$output" = term ]; then
    rm -f in.fifo; mkfifo in.fifo
    "$build/$program" "${argv[@]}" < in.fifo > out.txt 2> err.txt &
    pid=$!
    exec 5> in.fifo
    kill -TERM "$pid"
    wait "$pid"; rc=$?
    exec 5>&-
  else
    "$build/$program" "${argv[@]}" < /dev/null > out.txt 2> err.txt; rc=$?
  fi
  what="$program $arguments"
  [ "$rc" = "$code" ] || fail "$what: exit $rc, not $code"
  matches out.txt "$stdout" || { fail "$what: standard output"; head -n 3 out.txt; }
  matches err.txt "$stderr" || { fail "$what: standard error"; cat err.txt; }
  lines=$(wc -l < err.txt)
  case $code in
    0) [ "$lines" = 0 ] || fail "$what: standard error not empty" ;;
    1) [ "$lines" = 1 ] || fail "$what: $lines lines on standard error, not 1" ;;
    2) [ "$lines" = 2 ] && [ "$(tail -n 1 err.txt)" = "Try '$program --help'." ] ||
         { fail "$what: not the message and the Try line"; cat err.txt; } ;;
  esac
done <<< "$cases"
exit $failed
