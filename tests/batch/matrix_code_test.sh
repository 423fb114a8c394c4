# The 2D codes zbarimg cannot read, read back by ZXingReader (Debian's
# zxing-cpp-tools): Data Matrix of numbered asset tags in order, a merged
# address list as Data Matrix, PDF417 and Aztec with every line of every
# record, and a Data Matrix read from a PDF page at 300 dpi.
source "$(dirname "$0")/tool_lib.sh"
command -v ZXingReader > /dev/null && command -v pdftoppm > /dev/null ||
  { echo "SKIP: zxing-cpp-tools or poppler-utils is not installed"; exit 77; }
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000

form() {
  local name=$1; shift
  { echo "label definition"; printf '%s\n' "$@"; } > "$name.txt"
  "$bin" --from-text "$name.txt" -o "$name.lbl" || fail "building $name.lbl"
}
# scan FILE...: the data of each file's code as its bytes, a line feed after each.
scan() { for file in "$@"; do ZXingReader -bytes "$file" 2> /dev/null; echo; done; }
blank='                    '

# 40 asset tags: a prefix and the sequence number as Data Matrix, in order.
form tag "Number of labels: 40" "Height of labels: 4" "Width of labels: 20" "Space Between labels: 0" \
  "Start # for Sequence: 7" "Width of Sequence: -4" 'line 1: "AT-\N               "' '  UserB 1-20' \
  "line 2: \"$blank\"" '  UserB 1-20' "line 3: \"$blank\"" '  UserB 1-20' "line 4: \"$blank\"" '  UserB 1-20'
"$bin" tag.lbl --user-b datamatrix --pages png --dpi 300 -o tag.png || fail "Data Matrix asset tags"
got=$(scan $(seq -f 'tag-%g.png' 1 40) | tr '\n' ' ')
[ "$got" = "$(seq -f 'AT-%04g' 7 46 | tr '\n' ' ')" ] || fail "Data Matrix asset tags read back: $got"

# A merged address list, a code of four lines per record, in each type.
form address "Number of labels: 1" "Height of labels: 8" "Width of labels: 40" "Space Between labels: 0" \
  "line 1: \"\\1$blank$blank\"" '  UserB 1-40' "line 2: \"\\2$blank$blank\"" '  UserB 1-40' \
  "line 3: \"\\3$blank$blank\"" '  UserB 1-40' "line 4: \"\\4$blank$blank\"" '  UserB 1-40' \
  "line 5: \"$blank$blank\"" '  UserB 1-40' "line 6: \"$blank$blank\"" '  UserB 1-40' \
  "line 7: \"$blank$blank\"" '  UserB 1-40' "line 8: \"$blank$blank\"" '  UserB 1-40'
list=$here/../../examples/addresses.csv
records=$(($(wc -l < "$list") - 1))
want=$(tail -n +2 "$list" | tr ',' '\n')
for type in datamatrix pdf417 aztec; do
  "$bin" address.lbl --merge "$list" --header --user-b $type -o $type.png || fail "merged $type"
  got=$(scan $(seq -f "$type-%g.png" 1 $records))
  [ "$got" = "$want" ] || fail "addresses as $type read back: $got"
done

# A PDF page, where modules fall between pixels, read at a printer's 300 dpi.
"$bin" tag.lbl --user-b datamatrix --count 1 -o tag.pdf || fail "Data Matrix PDF"
pdftoppm -r 300 -png tag.pdf page || fail "pdftoppm"
[ "$(scan page-1.png)" = AT-0007 ] || fail "Data Matrix from the PDF: $(scan page-1.png)"
# There the code is one 1-bit image mask, never smoothed when a viewer or
# printer scales it (modules with blurred edges).
images=$(pdfimages -list tag.pdf | tail -n +3)
[ "$(echo "$images" | awk '{print $3, $10}')" = "stencil no" ] || fail "Data Matrix in the PDF: $images"
exit $failed
