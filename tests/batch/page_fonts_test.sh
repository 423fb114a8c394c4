# The faces of page printing: italics in the oblique face; where fontconfig
# knows only the core fonts (regular and bold), italics are still slanted,
# drawn from the upright face, and the run says once, on standard error, which
# package has the real face.
source "$(dirname "$0")/tool_lib.sh"
dejavu=/usr/share/fonts/truetype/dejavu
[ -e "$dejavu/DejaVuSansMono.ttf" ] && [ -e "$dejavu/DejaVuSansMono-Bold.ttf" ] ||
  { echo "SKIP: fonts-dejavu-core is not installed"; exit 77; }
export SOURCE_DATE_EPOCH=1700000000

# form NAME LINES...: a label from its text form.
form() {
  local name=$1; shift
  { echo "label definition"; printf '%s\n' "$@"; } > "$name.txt"
  "$bin" --from-text "$name.txt" -o "$name.lbl" || fail "building $name.lbl"
}
settings=("Number of labels: 3" "Height of labels: 1" "Width of labels: 12" "Space Between labels: 0")
form italic "${settings[@]}" 'line 1: "Lean HHHH"' '  Italics 1-12'
form upright "${settings[@]}" 'line 1: "Lean HHHH"'

# A fontconfig of the core fonts alone, as on a machine without fonts-dejavu-extra.
mkdir core-fonts cache
ln -s "$dejavu/DejaVuSansMono.ttf" "$dejavu/DejaVuSansMono-Bold.ttf" core-fonts/
cat > core.conf <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$work/core-fonts</dir><cachedir>$work/cache</cachedir></fontconfig>
EOF
note="kestrova-print: italics were drawn slanted from the upright face: the oblique face of DejaVu Sans Mono is in the Debian package fonts-dejavu-extra"

# Core fonts only: three labels in italics give the note once; the glyphs
# are not the upright ones; a label without italics says nothing.
FONTCONFIG_FILE=$work/core.conf "$bin" --dpi 100 -o core-italic.png italic.lbl 2> core-italic.err ||
  fail "italics with the core fonts only: $(cat core-italic.err)"
[ "$(cat core-italic.err)" = "$note" ] || { fail "the note on the missing oblique face"; cat core-italic.err; }
FONTCONFIG_FILE=$work/core.conf "$bin" --dpi 100 -o core-upright.png upright.lbl 2> core-upright.err ||
  fail "upright with the core fonts only"
[ ! -s core-upright.err ] || { fail "a label without italics gave a note"; cat core-upright.err; }
ls core-italic-*.png core-upright-*.png > /dev/null 2>&1 || fail "no pages: $(ls)"
cmp -s core-italic-1.png core-upright-1.png && fail "italics with the core fonts only came out upright"

# A PDF into standard output says it the same way, once.
FONTCONFIG_FILE=$work/core.conf "$bin" --pages pdf -o - italic.lbl 2> pdf.err > italic.pdf || fail "italic PDF"
[ "$(cat pdf.err)" = "$note" ] || { fail "the note of a PDF run"; cat pdf.err; }

# With the oblique face there (fonts-dejavu-extra), no note, and its glyphs.
if [ -e "$dejavu/DejaVuSansMono-Oblique.ttf" ]; then
  "$bin" --dpi 100 -o real-italic.png italic.lbl 2> real.err || fail "italics with the oblique face"
  [ ! -s real.err ] || { fail "a note though the oblique face is there"; cat real.err; }
  cmp -s real-italic-1.png core-upright-1.png && fail "italics with the oblique face came out upright"
else
  echo "note: fonts-dejavu-extra is not installed: the real oblique face is not checked"
fi
exit $failed
