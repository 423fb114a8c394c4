# A key costs three system calls: the wait (poll), the read and the one write
# of its frame; the guard that holds a stop back while a frame goes out costs
# none. The program runs under strace; the menu bar is moved key by key, each
# move awaited on the screen, and what follows each key's read up to the next
# wait must be that one write: at 80 x 25 and at 80 x 24, where a row is
# folded away.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/menu_lib.sh"
command -v strace > /dev/null || { echo "SKIP: strace is not installed"; exit 77; }
strace -o /dev/null true 2> /dev/null || { echo "SKIP: strace cannot trace here"; exit 77; }

for rows in 25 24; do
  trace="$TT_DIR/trace"
  tt_start "strace -o '$trace' '$TT_BUILD/kestrova'" 80 "$rows"
  tt_wait_for "Version 5.01."
  tt_expect_highlighted "Define Label"
  for move in "Down:Printer Setup" "Down:Product Information" "Down:Exit to Dos" \
              "Up:Product Information" "Up:Printer Setup"; do
    tt_keys "${move%%:*}"
    tt_expect_highlighted "${move#*:}"
  done
  tt_keys e
  tt_expect_exit 0

  # The calls after each arrow key's read (Esc [ or Esc O, Esc shown as \33), up to the
  # next wait; signal notes (---) are no calls.
  calls=$(awk '
    /^---/ { next }
    key && /^p?poll\(/ { print calls; key = 0; next }
    key { name = $0; sub(/\(.*/, "", name); calls = calls (calls == "" ? "" : " ") name; next }
    /^read\(0, "\\33[[O][AB]"/ { key = 1; calls = "" }
  ' "$trace")
  keys=$(printf '%s\n' "$calls" | grep -c .)
  if [ "$keys" != 5 ]; then
    echo "FAIL: $keys arrow keys read one by one at 80 x $rows, expected 5"; TT_FAILED=1
  fi
  if printf '%s\n' "$calls" | grep -qvx "write"; then
    echo "FAIL: a key cost more than its wait, its read and one write at 80 x $rows:"
    printf '%s\n' "$calls" | sort | uniq -c
    TT_FAILED=1
  fi
done
tt_done
