# --preview on a terminal is in colour only where the terminal has colours, as
# the full-screen program decides: terminfo's colours for TERM (a TERM it does
# not know counts as xterm), never with NO_COLOR; into a pipe it is plain text.
# The terminal is a pseudo-terminal of script(1).
source "$(dirname "$0")/tool_lib.sh"
command -v script > /dev/null || { echo "SKIP: script (bsdutils) is not installed"; exit 77; }
"$bin" --from-text - -o tag.lbl <<'EOF' || fail "building tag.lbl"
label definition
Number of labels: 2
Height of labels: 1
Width of labels: 10
Width of Sequence: 2
line 1: "Tag \N     "
  Underline 1-3
EOF

# One row per terminal: TERM, NO_COLOR, whether colour escapes come out.
while read -r term nocolor coloured; do
  infocmp "$term" > /dev/null 2>&1 || [ "$term" = no-such-term ] || { echo "SKIPPED: TERM=$term"; continue; }
  [ "$nocolor" = - ] && nocolor=
  TERM=$term NO_COLOR=$nocolor script -qec "'$bin' --preview tag.lbl" /dev/null < /dev/null > out.txt 2>&1 ||
    fail "TERM=$term: the preview failed: $(cat -v out.txt)"
  grep -q "Tag" out.txt || fail "TERM=$term: no preview: $(cat -v out.txt)"
  if grep -q $'\e\\[' out.txt; then got=yes; else got=no; fi
  [ "$got" = "$coloured" ] || fail "TERM=$term NO_COLOR=$nocolor: colour escapes '$got', not '$coloured': $(cat -v out.txt)"
done <<'EOF'
xterm-256color - yes
xterm - yes
linux - yes
no-such-term - yes
vt100 - no
vt220 - no
dumb - no
xterm-256color 1 no
EOF

# A label with code blocks: the legend names what they are drawn as on pages.
"$bin" --from-text - -o code.lbl <<'EOF' || fail "building code.lbl"
label definition
Number of labels: 1
Height of labels: 1
Width of labels: 10
line 1: "4006381333"
  UserA 1-10
EOF
TERM=xterm script -qec "'$bin' --preview --user-a ean13 code.lbl" /dev/null < /dev/null > out.txt 2>&1
grep -q "blocks of user attribute A are drawn as EAN-13, of B as QR Code" out.txt ||
  fail "no legend line for the code blocks: $(cat -v out.txt)"
TERM=xterm script -qec "'$bin' --preview tag.lbl" /dev/null < /dev/null | grep -q "On pages" &&
  fail "a legend line for codes where the label has none"

# Into a pipe: plain text whatever the terminal.
TERM=xterm-256color "$bin" --preview tag.lbl | grep -q $'\e' && fail "a piped preview has escapes"
exit $failed
