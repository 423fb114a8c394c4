# kestrova-print --to-text and --from-text: label and printer files become
# text and back byte for byte, and the text of a file becomes the same text
# again; a bad text is refused with its line and writes nothing; no output
# writes over its own input.
source "$(dirname "$0")/tool_lib.sh"

# The fixtures of the other tool tests, and files of random bytes that the
# loader accepts: the values and lengths put in range, every other byte as it
# came, so bytes past the lengths and the cells are carried too.
label lot.lbl '\002\000\001\001\005\000\000\000\000\000\000\000' 'Lot\001 '
label fields.lbl '\003\000\003\002\012\001\003\375\377\377\377\177' '\016 "q" \\' '\001\002\003\004\005\006\007\010\011' '\311\315\273 caf\202'
busy_label busy.lbl '\050\000\015\010\043\000\000\000\001\000\000\000'
for n in $(seq 1 15); do printf '\012\033ABCDEFGHI'; done > full.prn
zeros 165 > empty.prn
# put FILE OFFSET OCTAL: one byte of FILE replaced.
put() { printf "\\$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
for n in 1 2 3; do
  head -c 1986 /dev/urandom > random$n.lbl
  put random$n.lbl 0 017; put random$n.lbl 1 000; put random$n.lbl 2 00$n
  put random$n.lbl 3 010; put random$n.lbl 4 10$n; put random$n.lbl 5 143
  put random$n.lbl 6 000; put random$n.lbl 7 366
  for line in $(seq 0 13); do put random$n.lbl $((12 + 71 * line)) "$(printf %03o $((line * 5)))"; done
  head -c 165 /dev/urandom > random$n.prn
  for entry in $(seq 0 14); do put random$n.prn $((11 * entry)) 01$((entry % 3)); done
done
for file in *.lbl *.prn; do
  "$bin" --to-text "$file" > "$file.txt" 2> err.txt || { fail "$file: --to-text"; cat err.txt; continue; }
  "$bin" --from-text "$file.txt" -o "back.${file##*.}" 2> err.txt || { fail "$file: --from-text"; cat err.txt; continue; }
  cmp -s "$file" "back.${file##*.}" || fail "$file: file to text to file changed bytes"
  "$bin" --to-text "back.${file##*.}" -o again.txt && cmp -s "$file.txt" again.txt ||
    fail "$file: text to file to text changed the text"
done
grep -qx 'line 1: "Lot\\1 "' lot.lbl.txt || fail "lot.lbl: the line's text"
grep -qx 'line 1: "\\N \\"q\\" \\\\"' fields.lbl.txt && grep -qx 'line 3: "╔═╗ café"' fields.lbl.txt ||
  { fail "fields.lbl: escapes or code page 437"; cat fields.lbl.txt; }
grep -qx 'Start # for Sequence: 2147483647' fields.lbl.txt && grep -qx 'Width of Sequence: -3' fields.lbl.txt ||
  fail "fields.lbl: the form's values"
grep -qx '  Emphasis 1 3 5 7 9 11 13 15 17 19 21 23 25 27 29 31 33 35' busy.lbl.txt ||
  fail "busy.lbl: the attribute runs"
grep -qx 'Reset Printer: 27 65 66 67 68 69 70 71 72 73' full.prn.txt || fail "full.prn: the codes"
# Standard input, and the same text from it.
"$bin" --to-text - < lot.lbl | cmp -s - lot.lbl.txt || fail "--to-text - reads standard input"

# A label written by a script: a heredoc into --from-text, then printed.
"$bin" --from-text - -o script.lbl <<'EOF' || fail "the script's label"
label definition
Number of labels: 2
Height of labels: 2
Width of labels: 12
Space Between labels: 0
Start # for Sequence: 41
line 1: "Box \N"
  Underline 1-3
line 2: "to: \1       "
EOF
printf 'Ada\nBob\n' > names.csv
"$bin" --preview --merge names.csv script.lbl > preview.txt
grep -q '^Box 41' preview.txt && grep -q '^to: Ada' preview.txt && grep -q '^Box 42' preview.txt &&
  grep -q '^to: Bob' preview.txt || { fail "the script's label printed"; cat -A preview.txt; }

# Bad texts: WHAT@TEXT (printf)@the message. Exit 1, one line naming the line
# (the text's own words in it with control bytes and bytes that are not UTF-8
# escaped), and the output file left as it was.
bad_cases=(
  "a height out of range@label definition\\n\\nHeight of labels: 15\\n@bad.txt: line 3: Height of labels takes a whole number from 1 to 14"
  "a run past the width@label definition\\nline 1: \"\"\\n  Reset 40\\n@bad.txt: line 3: column 40 is past the label's width of 35"
  "a code too long@printer definition\\nReset Printer: 1 2 3 4 5 6 7 8 9 10 11\\n@bad.txt: line 2: a code holds at most 10 bytes"
  "no kind@Number of labels: 3\\n@bad.txt: line 1: the text begins with"
  "a terminal's title in a name@label definition\\nx\\033]0;owned\\007: 1\\n@bad.txt: line 2: unknown statement \"x\\x1B]0;owned\\x07\""
  "a screen clear and Latin-1 in a code@printer definition\\nReset Printer: 1 \\033[2J\\351\\n@bad.txt: line 2: \"\\x1B[2J\\xE9\" is no byte"
  "an overlong form in a name@label definition\\nx\\340\\200\\257: 1\\n@bad.txt: line 2: unknown statement \"x\\xE0\\x80\\xAF\""
  "a surrogate in a code@printer definition\\nReset Printer: \\355\\240\\200\\n@bad.txt: line 2: \"\\xED\\xA0\\x80\" is no byte"
  "an overlong form in a line@label definition\\nline 1: \"\\340\\200\\257\"\\n@bad.txt: line 2: a character that code page 437 lacks, or text that is not UTF-8"
)
echo old > out.lbl
for case in "${bad_cases[@]}"; do
  IFS='@' read -r what text message <<< "$case"
  printf "$text" > bad.txt
  "$bin" --from-text bad.txt -o out.lbl 2> err.txt; rc=$?
  [ "$rc" = 1 ] || fail "$what: exit code $rc"
  [ "$(wc -l < err.txt)" = 1 ] && grep -qF "kestrova-print: $message" err.txt || { fail "$what: message"; cat err.txt; }
  [ "$(cat out.lbl)" = old ] || fail "$what: the output changed"
  "$bin" --from-text bad.txt -o new.lbl 2> /dev/null
  [ ! -e new.lbl ] || fail "$what: an output was written"
done

# No output over its own input; usage errors. WHAT@COMMAND@exit code@message
cp lot.lbl.txt own.txt
cp lot.lbl own.lbl
ln -s own.txt link.txt
refused_cases=(
  "--from-text over its text@\"\$bin\" --from-text own.txt -o own.txt@1@cannot write own.txt: it is also the text file own.txt"
  "--from-text over a link to its text@\"\$bin\" --from-text own.txt -o link.txt@1@it is also the text file own.txt"
  "--to-text over its file@\"\$bin\" --to-text own.lbl -o own.lbl@1@cannot write own.lbl: it is also the label file own.lbl"
  "--to-text appended to its file@\"\$bin\" --to-text own.lbl >> own.lbl@1@it is also the label file own.lbl"
  "--from-text without -o@\"\$bin\" --from-text own.txt@2@--from-text needs -o FILE"
  "--to-text with a printing option@\"\$bin\" --to-text own.lbl --count 3@2@--to-text takes no printing options"
  "--to-text with a file@\"\$bin\" --to-text own.lbl lot.lbl@2@too many arguments"
  "both@\"\$bin\" --to-text own.lbl --from-text own.txt -o x@2@convert one file"
  "--to-text of a refused file@\"\$bin\" --to-text own.txt@1@cannot load own.txt: file is too short"
)
for case in "${refused_cases[@]}"; do
  IFS='@' read -r what command code message <<< "$case"
  bin=$bin bash -c "$command" > /dev/null 2> err.txt; rc=$?
  [ "$rc" = "$code" ] || fail "$what: exit code $rc"
  grep -qF -- "$message" err.txt || { fail "$what: message"; cat err.txt; }
  cmp -s own.txt lot.lbl.txt && cmp -s own.lbl lot.lbl || fail "$what: an input changed"
done

exit $failed
