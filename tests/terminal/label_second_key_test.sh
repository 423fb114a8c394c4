# Two-key commands in the label text, through the real program: a key that
# completes a pair (Ctrl-K Ctrl-K) begins none, so the key after it acts as
# typed. A letter typed in insert mode then moves the attributes with the
# characters, and Alt-E toggles emphasis. Each run loads a label, edits it and
# saves it with F3 under the loaded name; the saved attribute bytes are checked.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

cd "$TT_DIR" || exit 1

# attrs PAIRS: the 980 attribute bytes, PAIRS a list of element=value (1-based).
attrs() { perl -e 'my @a = (0) x 980; for (@ARGV) { my ($k, $v) = split /=/; $a[$k - 1] = $v } print pack("C*", @a)' "$@"; }

# One label of 2 lines of 35; line 1 ABCDEFGHIJ with attributes on cells 1-5,
# 34 and 35 and on line 2's first cell (element 36).
make_label() {
  label ORIG.LBL '\001\000\002\001\043\000\000\000\000\000\000\000' 'ABCDEFGHIJ'
  { head -c 1006 ORIG.LBL; attrs 1=1 2=2 3=1 4=8 5=16 34=32 35=64 36=4; } > TWOKEY.LBL
  rm ORIG.LBL
}

# edit_and_save CASE KEYS...: loads TWOKEY.LBL, goes to line 1 column 3, sends
# the keys and saves over the file.
edit_and_save() {
  local name=$1
  shift
  make_label
  tt_start "'$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_keys d
  tt_wait_for "Define Labels"
  tt_keys F2
  tt_wait_for "TWOKEY"
  tt_keys Enter
  tt_wait_for " 1 : ABCDEFGHIJ "
  tt_keys PageUp Right Right
  tt_keys "$@"
  tt_keys F3
  tt_wait_for "Enter Filename to save: TWOKEY"
  # The file is written through a temporary beside it and renamed: a new inode.
  local before; before=$(stat -c %i TWOKEY.LBL)
  tt_keys Enter
  tt_wait_gone "Save Configuration"
  saved() { [ "$(stat -c %i TWOKEY.LBL 2>/dev/null)" != "$before" ]; }
  tt_poll saved || { echo "FAIL: $name: F3 did not save TWOKEY.LBL"; TT_FAILED=1; }
  tt_keys Escape
  tt_wait_for "Version 5.01."
  tt_keys e
  tt_expect_exit 0
}

# expect_saved CASE TEXT ATTRS...: line 1 begins with TEXT and the attributes are ATTRS.
expect_saved() {
  local name=$1 text=$2
  shift 2
  local line; line=$(head -c $((13 + ${#text})) TWOKEY.LBL | tail -c ${#text})
  [ "$line" == "$text" ] || { echo "FAIL: $name: line 1 is '$line', expected '$text'"; TT_FAILED=1; }
  attrs "$@" > expected.attrs
  tail -c 980 TWOKEY.LBL > saved.attrs
  if ! cmp -s expected.attrs saved.attrs; then
    echo "FAIL: $name: attributes differ (element, saved, expected; octal)"
    cmp -l saved.attrs expected.attrs | head -12
    TT_FAILED=1
  fi
}

# Ctrl-K Ctrl-K x in insert mode: x goes in at column 3 and cells 3-34 move one
# on, so every attribute stays with its letter; cell 35's value is lost.
edit_and_save "Ctrl-K Ctrl-K x" C-k C-k x
expect_saved "Ctrl-K Ctrl-K x" "ABxCDEFGHIJ" 1=1 2=2 3=1 4=1 5=8 6=16 35=32 36=4

# Ctrl-K Ctrl-K Alt-E: emphasis toggles from column 3 to the end of the label.
toggled=()
for k in $(seq 3 980); do toggled+=("$k=1"); done
edit_and_save "Ctrl-K Ctrl-K Alt-E" C-k C-k M-e
expect_saved "Ctrl-K Ctrl-K Alt-E" "ABCDEFGHIJ" 1=1 2=2 "${toggled[@]}" 3=0 4=9 5=17 34=33 35=65 36=5

tt_done
