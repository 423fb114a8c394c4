# Label files for the shell and terminal tests of printing.

# zeros N: N zero bytes.
zeros() { head -c "$1" /dev/zero; }

# label FILE HEADER12 LINE1 [LINE2]: a 1986-byte label file. HEADER12 is the
# printf text of bytes 0-11; each line is given as its printf text and is
# stored with its length and padded to 71 bytes.
label() {
  local file=$1 header=$2
  shift 2
  {
    printf "$header"
    local n=0 line size
    for line in "$@"; do
      size=$(printf "$line" | wc -c)
      printf "\\$(printf '%03o' "$size")"
      printf "$line"
      zeros $((70 - size))
      n=$((n + 1))
    done
    zeros $((71 * (14 - n) + 980))
  } > "$file"
}

# busy_label FILE HEADER12: 13 lines of 35 x with attributes switching on and
# off at every cell, so every printed cell carries codes.
busy_label() {
  local file=$1 header=$2 n
  {
    printf "$header"
    for n in $(seq 1 13); do
      printf '\043'
      printf 'x%.0s' $(seq 1 35)
      zeros 35
    done
    zeros 71
    for n in $(seq 1 490); do printf '\177\000'; done
  } > "$file"
}

# print_run_files CODES: in the current directory, five-rows.lbl (40 labels, 8
# across) and one-row.lbl (8 labels), the printer file CODES, and what the
# batch tool prints from them: all.prn and row.prn (one row, $row bytes).
print_run_files() {
  local codes=$1 n
  busy_label five-rows.lbl '\050\000\015\010\043\000\000\000\001\000\000\000'
  busy_label one-row.lbl '\010\000\015\010\043\000\000\000\001\000\000\000'
  for n in $(seq 1 15); do printf '\012\033ABCDEFGHI'; done > "$codes"
  "$TT_BUILD/kestrova-print" -o row.prn one-row.lbl "$codes" || { echo "FAIL: kestrova-print"; exit 1; }
  "$TT_BUILD/kestrova-print" -o all.prn five-rows.lbl "$codes" || { echo "FAIL: kestrova-print"; exit 1; }
  row=$(stat -c %s row.prn)
}
