# Every character of a list on pages: merged values beyond code page 437
# (Polish, Norwegian, French, Greek, Cyrillic) are drawn as themselves in the
# text of a PDF and held as UTF-8 in a QR code; only the character printer
# gets "?" and the count of them.
source "$(dirname "$0")/tool_lib.sh"
command -v zbarimg > /dev/null && command -v pdftotext > /dev/null ||
  { echo "SKIP: zbar-tools or poppler-utils is not installed"; exit 77; }
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000
blank=$(printf '%29s' '')

# Fields 1 and 2 as text, and again as the lines of a QR code below them.
{
  echo "label definition"
  printf '%s\n' "Number of labels: 1" "Height of labels: 8" "Width of labels: 30" "Space Between labels: 0" \
    "line 1: \"\\1$blank\"" "line 2: \"\\2$blank\"" \
    "line 3: \"\\1$blank\"" '  UserB 1-30' "line 4: \"\\2$blank\"" '  UserB 1-30'
  for n in 5 6 7 8; do printf '%s\n' "line $n: \" $blank\"" '  UserB 1-30'; done
} > names.txt
"$bin" --from-text names.txt -o names.lbl || fail "building names.lbl"
printf '%s\n' 'Łukasiewicz,Ødegård' 'Éloïse Ζωή,Жуков' > names.csv

# The PDF's text has them all, and no note of characters become "?".
"$bin" names.lbl --merge names.csv -o names.pdf 2> err.txt || fail "PDF: $(cat err.txt)"
text=$(pdftotext -layout names.pdf -)
for name in Łukasiewicz Ødegård 'Éloïse Ζωή' Жуков; do
  grep -qF -- "$name" <<< "$text" || fail "PDF text lacks $name: $text"
done
grep -qF '?' <<< "$text" && fail "PDF text has a stand-in: $text"
[ ! -s err.txt ] || fail "PDF run complained: $(cat err.txt)"

# The QR codes read back as the records' lines, in UTF-8.
"$bin" names.lbl --merge names.csv -o names.png 2> err.txt || fail "PNG: $(cat err.txt)"
got=$(for page in names-1.png names-2.png; do zbarimg --raw -q "$page" 2> /dev/null; done)
[ "$got" = "$(tr ',' '\n' < names.csv)" ] || fail "QR codes read back: $got"

# The character printer still gets code page 437: "?" for each character it
# lacks (Ł, Ø; Ζ, ω, ή; Ж, у, к, о, в), counted on standard error.
"$bin" names.lbl --merge names.csv -o names.prn 2> err.txt || fail "printer file: $(cat err.txt)"
head -c 11 names.prn | grep -qF '?ukasiewicz' || fail "printer file: $(head -c 40 names.prn | od -c)"
grep -qF '10 characters not in code page 437 became "?"' err.txt || fail "printer count: $(cat err.txt)"
exit $failed
