# A 35-column label through Debian's own drivers for label printers, on a
# cupsd of the test's own whose printers are TCP listeners of the test
# (socket://127.0.0.1:PORT): the LabelWriter 450 of printer-driver-dymo on
# stock 99010, the Brother QL-570 of printer-driver-ptouch on DK-11201,
# each sent with --queue. The raster each driver sends is decoded (the
# LabelWriter's rows: ESC commands, SYN rows of bytes and ETB rows of
# run-length bits; the QL's raster lines: "g" commands, PackBits after
# "M 2", "Z" for a blank line) and, along the label, every one of the 18
# H's of "H H H ... H" is found whole (as long as the others) at no less than
# 85 % of its size, its ink starting after the printer's unprintable margin
# (the rows a driver sends begin where the printer can print; the
# LabelWriter's driver leaves out the blank rows at the end). On the QL's
# 62 mm tape DK-22205 a label of 10 H's is checked so across the tape,
# within its side margins. A driver that is not installed is skipped.
source "$(dirname "$0")/tool_lib.sh"
skip() { echo "SKIP: label_printer_drivers_test: $1"; exit 77; }
source "$here/cups_lib.sh"
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000
drivers=/usr/lib/cups/driver filters=/usr/lib/cups/filter
dymo=; ptouch=
[ -x $drivers/dymo ] && [ -x $filters/raster2dymolw ] && dymo=yes
[ -x $drivers/ptouch ] && [ -x $filters/rastertoptch ] && [ -x $filters/foomatic-rip ] &&
  command -v gs > /dev/null && ptouch=yes
[ -n "$dymo$ptouch" ] || skip "printer-driver-dymo and printer-driver-ptouch are not installed"
start_cupsd

# The printers: a listener that keeps each connection's bytes as got-N.bin.
cat > listen.py << 'PY'
import os, socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
with open("port.tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename("port.tmp", "port")
count = 0
while True:
    connection, _ = server.accept()
    data = bytearray()
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            break
        data += chunk
    connection.close()
    count += 1
    with open("got.tmp", "wb") as f:
        f.write(data)
    os.rename("got.tmp", "got-%d.bin" % count)
PY
python3 listen.py &
listener=$!
trap 'kill $listener 2> /dev/null; stop_cupsd; rm -rf "$work"' EXIT
wait_for 10 test -s port || skip "the test's listener did not start"
device=socket://127.0.0.1:$(cat port)
if [ -n "$dymo" ]; then
  $drivers/dymo cat dymo:0/cups/model/lw450.ppd > lw450.ppd &&
    lpadmin -p dymo -v "$device" -P lw450.ppd -E 2> lpadmin.err || { cat lpadmin.err; dymo=; }
fi
if [ -n "$ptouch" ]; then
  $drivers/ptouch cat ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd > ql570.ppd &&
    lpadmin -p ql -v "$device" -P ql570.ppd -E 2> lpadmin.err || { cat lpadmin.err; ptouch=; }
fi

# The raster along the label: "ROWS H'S FIRST LAST SHORTEST LONGEST SCALE",
# the H's as runs of inked rows: where the first begins, where the last
# ends, the shortest and longest runs, and the size they are printed at
# from their pitch (two cells, 14.4 pt, at 300 dpi).
cat > decode.py << 'PY'
import sys

across = sys.argv[1].endswith("-across")  # the runs across the head, not along the label
columns = []

def ink(row):
    if across:
        columns.extend([0] * (len(row) * 8 - len(columns)))
        for i, byte in enumerate(row):
            for bit in range(8):
                columns[i * 8 + bit] += byte >> (7 - bit) & 1
    return sum(bin(b).count("1") for b in row)

def labelwriter(data):
    rows, width, at = [], 0, 0
    arguments = {b"Q": 2, b"B": 1, b"L": 2, b"f": 2, b"D": 1}
    while at < len(data):
        byte = data[at]
        if byte == 0x1B:
            command = data[at + 1:at + 2]
            if command == b"\x1b":
                at += 1
                continue
            if command == b"D":
                width = data[at + 2]
            if command == b"f":
                rows += [0] * data[at + 3]
            at += 2 + arguments.get(command, 0)
        elif byte == 0x16:
            rows.append(ink(data[at + 1:at + 1 + width]))
            at += 1 + width
        elif byte == 0x17:
            at += 1
            bits = inked = 0
            while bits < width * 8:
                run = (data[at] & 0x7F) + 1
                inked += run if data[at] & 0x80 else 0
                bits += run
                at += 1
            rows.append(inked)
        else:
            sys.exit("LabelWriter: byte %02x at %d is no command" % (byte, at))
    return rows

def unpack(data):
    out, at = bytearray(), 0
    while at < len(data):
        n = data[at]
        if n < 128:
            out += data[at + 1:at + 2 + n]
            at += 2 + n
        elif n > 128:
            out += bytes([data[at + 1]]) * (257 - n)
            at += 2
        else:
            at += 1
    return out

def ql(data):
    rows, at, packed = [], 0, False
    escape_i = {b"M": 1, b"K": 1, b"d": 2, b"z": 10, b"A": 1, b"a": 1, b"S": 0, b"R": 1, b"U": 15}
    while at < len(data):
        byte = data[at]
        if byte in (0x00, 0x0C, 0x1A):
            at += 1
        elif data[at:at + 2] == b"\x1b@":
            at += 2
        elif data[at:at + 2] == b"\x1bi" and data[at + 2:at + 3] in escape_i:
            at += 3 + escape_i[data[at + 2:at + 3]]
        elif byte == ord("M"):
            packed = data[at + 1] == 0x02
            at += 2
        elif byte == ord("Z"):
            rows.append(0)
            at += 1
        elif byte in (ord("g"), ord("G")):
            n = data[at + 1] | data[at + 2] << 8 if byte == ord("G") else data[at + 2]
            line = data[at + 3:at + 3 + n]
            rows.append(ink(unpack(line) if packed else line))
            at += 3 + n
        else:
            sys.exit("QL: byte %02x at %d is no command" % (byte, at))
    return rows

rows = (labelwriter if sys.argv[1].startswith("dymo") else ql)(open(sys.argv[2], "rb").read())
if across:
    rows = columns
runs, start = [], None
for i, inked in enumerate(rows + [0]):
    if inked and start is None:
        start = i
    if not inked and start is not None:
        runs.append((start, i - start))
        start = None
if len(runs) < 2:
    sys.exit("%d runs of ink" % len(runs))
pitch = (runs[-1][0] - runs[0][0]) / (len(runs) - 1)
lengths = [length for _, length in runs]
print(len(rows), len(runs), runs[0][0], runs[-1][0] + runs[-1][1], min(lengths), max(lengths),
      "%.3f" % (pitch / (14.4 * 300 / 72)))
PY

# hs NAME COUNT: a label of one line of COUNT H's with a blank between them.
hs() {
  { echo "label definition"; printf '%s\n' "Number of labels: 1" "Height of labels: 1" \
    "Width of labels: $(($2 * 2 - 1))" "Space Between labels: 0" \
    "line 1: \"$(printf 'H %.0s' $(seq 2 "$2"))H\""; } > "$1.txt"
  "$bin" --from-text "$1.txt" -o "$1.lbl" || fail "building $1.lbl"
}
hs h 18
hs ten 10
jobs=0
# check QUEUE STOCK KIND [LABEL H'S]: prints LABEL (h.lbl) on STOCK through
# QUEUE and checks the raster for its H'S (18) as KIND decodes them.
check() {
  local label=${4:-h} count=${5:-18}
  "$bin" --stock "$2" --queue "$1" "$label.lbl" > out.txt 2> err.txt || { fail "$1: $(cat err.txt)"; return; }
  jobs=$((jobs + 1))
  wait_for 90 test -e "got-$jobs.bin" ||
    { fail "$1: nothing reached the printer in 90 s"; tail -5 "$CUPS_DIR/log/error_log"; return; }
  local decoded rows runs first last shortest longest scale
  decoded=$(python3 decode.py "$3" "got-$jobs.bin") || { fail "$1: $decoded"; return; }
  read -r rows runs first last shortest longest scale <<< "$decoded"
  [ "$runs" = "$count" ] || fail "$1 ($2): $runs H's of $count printed ($decoded)"
  [ "$first" -gt 0 ] && [ "$last" -le "$rows" ] || fail "$1 ($2): ink from row $first to $last of $rows: cut by the edge"
  [ $((shortest * 100)) -ge $((longest * 85)) ] || fail "$1 ($2): an H cut short: $shortest of $longest rows"
  python3 -c "import sys; sys.exit(float(sys.argv[1]) < 0.85)" "$scale" || fail "$1 ($2): printed at $scale of its size"
}
if [ -n "$dymo" ]; then check dymo 99010 dymo; else echo "printer-driver-dymo is not installed: its check skipped"; fi
if [ -n "$ptouch" ]; then
  check ql DK-11201 ql
  # Across the 62 mm tape, within its side margins: 10 H's (136.8 pt) at full size.
  check ql DK-22205 ql-across ten 10
else
  echo "printer-driver-ptouch is not installed: its check skipped"
fi
exit $failed
