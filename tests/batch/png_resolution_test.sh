# kestrova-print's PNG pages carry their resolution: a pHYs chunk right after
# the header, its CRC sound, and the exact pixel size of the page at that
# resolution (rounded, never one more), read back chunk by chunk.
source "$(dirname "$0")/tool_lib.sh"
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
export XDG_CONFIG_HOME=$work/config

{ echo "label definition"; printf '%s\n' "Number of labels: 1" "Height of labels: 6" \
  "Width of labels: 35" "Space Between labels: 0" 'line 1: "Roll"'; } > roll.txt
"$bin" --from-text roll.txt -o roll.lbl || fail "building roll.lbl"

# png FILE: "WIDTHxHEIGHT PPM-X PPM-Y UNIT" of a PNG whose chunks are all whole
# with sound CRCs and whose pHYs is the chunk after IHDR; else what is wrong.
png() {
  python3 - "$1" << 'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n": sys.exit("no PNG signature")
at, chunks = 8, []
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
    if zlib.crc32(kind + body) != crc: sys.exit("bad CRC in " + kind.decode())
    chunks.append((kind, body))
    at += 12 + length
if chunks[0][0] != b"IHDR" or chunks[1][0] != b"pHYs" or chunks[-1][0] != b"IEND":
    sys.exit("chunks: " + " ".join(k.decode() for k, _ in chunks))
w, h = struct.unpack(">II", chunks[0][1][:8])
x, y, unit = struct.unpack(">IIB", chunks[1][1])
print("%dx%d %d %d %d" % (w, h, x, y, unit))
PY
}

# case: WHAT|ARGS|EXPECTED (11811 pixels a metre is 300 dpi, 2835 is 72, 1417 is 36).
while IFS='|' read -r what args expected; do
  rm -f out*.png
  # shellcheck disable=SC2086
  "$bin" $args -o out.png roll.lbl 2> err.txt || { fail "$what: $(cat err.txt)"; continue; }
  got=$(png out.png 2>&1)
  [ "$got" = "$expected" ] || fail "$what: $got, not $expected"
done << 'CASES'
Letter at 300 dpi: 3300 pixels high, not 3301|--stock letter-30 --dpi 300|2550x3300 11811 11811 1
A4 at 300 dpi, rounded|--stock a4-21 --dpi 300|2480x3508 11811 11811 1
a roll's row at 72 dpi|--dpi 72|252x72 2835 2835 1
a roll's row at 36 dpi|--dpi 36|126x36 1417 1417 1
CASES

# Every page of a run carries it, not only the first.
"$bin" --count 2 --dpi 72 -o many.png roll.lbl || fail "two PNG pages"
for n in 1 2; do
  [ "$(png many-$n.png 2>&1)" = "252x72 2835 2835 1" ] || fail "many-$n.png: $(png many-$n.png 2>&1)"
done
exit $failed
