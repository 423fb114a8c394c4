# Saving nothing from Define Label's save window, as the README tells it: Esc
# and Ctrl-Y do nothing there; the name emptied with Del (or End, then
# Backspace) and Enter say "Aborted." and write nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
cd "$TT_DIR" || exit 1
label LOT.LBL '\002\000\001\001\007\000\000\375\007\000\000\000' 'Lot \016'
cp LOT.LBL original.lbl

tt_start "'$TT_BUILD/kestrova' LOT.LBL"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys PageUp X
tt_wait_for " 1 : XLot N"
for keys in "DC DC DC DC DC DC DC" "End BSpace BSpace BSpace BSpace BSpace BSpace BSpace"; do
  tt_keys F3
  tt_wait_for "Enter Filename to save: LOT.LBL "
  tt_keys Escape C-y
  tt_keys Left   # a key after them, so that the row below shows what they did
  tt_wait_for "Enter Filename to save: LOT.LBL "
  # shellcheck disable=SC2086
  tt_keys $keys
  tt_wait_gone "Enter Filename to save: L"
  tt_keys Enter
  tt_wait_for "Aborted."
  tt_wait_gone "Aborted."
  cmp -s LOT.LBL original.lbl || { echo "FAIL: $keys and Enter wrote LOT.LBL"; TT_FAILED=1; }
  [ "$(ls | grep -vc -e '^rc' -e '^stty' -e '^LOT.LBL$' -e '^original.lbl$')" = 0 ] ||
    { echo "FAIL: $keys and Enter wrote a file:"; ls; TT_FAILED=1; }
done
tt_done
