# Label files for the batch tool's shell tests.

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
