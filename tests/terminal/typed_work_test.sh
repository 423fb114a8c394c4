# The work being typed is kept: SIGHUP or SIGTERM with the text still in a
# label line, a form field or a printer-code field (the field not left) writes
# a recovery file that holds exactly what F3 would have saved at that moment,
# and that recovery file loads back byte-exact. A long typed save name is kept.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
source "$(dirname "$0")/files_lib.sh"

# type_edit KIND: opens the screen and types into a field without leaving it.
type_edit() {
  case $1 in
    line)
      tt_keys d
      tt_wait_for "Define Labels"
      tt_keys PageUp
      tt_type Typed
      tt_wait_for " 1 : Typed"
      ;;
    form)
      tt_keys d
      tt_wait_for "Define Labels"
      tt_type 4
      tt_wait_for "Number of labels     : 410"
      ;;
    code)
      tt_keys Down Enter
      tt_wait_for "Kestrova Printer Setup"
      tt_keys 2 7 Enter 6 9
      tt_wait_for "[ 27] [ 69]"
      ;;
  esac
}

extension() { [ "$1" = code ] && echo prn || echo lbl; }
recovery() { [ "$1" = code ] && echo printer.save.prn || echo label.save.lbl; }

for kind in line form code; do
  ext=$(extension "$kind")
  # What F3 saves with the text still in the field.
  dir=$TT_DIR/$kind-f3
  mkdir "$dir"
  start_in "$dir"
  type_edit "$kind"
  tt_keys F3
  tt_wait_for "Enter Filename to save:"
  tt_type saved
  tt_keys Enter
  tt_wait_gone "Save Configuration"
  tt_poll test -f "$dir/saved.$ext" || fail "F3 did not save saved.$ext ($kind)"
  tt_keys Escape
  tt_wait_for "Version 5.01."
  tt_keys e
  tt_expect_exit 0
  for sig in HUP TERM; do
    dir=$TT_DIR/$kind-$sig
    mkdir "$dir"
    start_in "$dir"
    type_edit "$kind"
    kill -"$sig" "$(tt_pid)"
    tt_expect_exit $((128 + $(kill -l "$sig")))
    file=$dir/$(recovery "$kind")
    if [ ! -f "$file" ]; then
      fail "no recovery file after SIG$sig with the $kind edit typed: $(ls -A "$dir")"
    elif ! cmp -s "$file" "$TT_DIR/$kind-f3/saved.$ext"; then
      fail "the recovery file after SIG$sig ($kind) is not what F3 saves:"
      cmp -l "$file" "$TT_DIR/$kind-f3/saved.$ext" | head -5
    fi
  done
done

# A recovery file loads back byte-exact: F2 on it, F3 under another name.
dir=$TT_DIR/code-HUP
start_in "$dir"
tt_wait_for "Unsaved work was kept in printer.save.prn"
tt_keys Escape
tt_wait_gone "NOTE"
tt_keys Down Enter
tt_wait_for "Kestrova Printer Setup"
tt_keys F2
tt_wait_for "*.PRN"
tt_keys Enter
tt_wait_gone "*.PRN"
tt_wait_for "[ 27] [ 69]"
tt_keys F3
tt_wait_for "Enter Filename to save: printer.save"
tt_keys End BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
tt_type back
tt_keys Enter
tt_wait_gone "Save Configuration"
tt_poll test -f "$dir/back.prn"
cmp -s "$dir/back.prn" "$dir/printer.save.prn" || fail "the printer recovery file did not load back byte-exact"
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_expect_exit 0

# A save name typed past the field's width scrolls and is saved whole.
dir=$TT_DIR/long-name
mkdir -p "$dir/sub"
start_in "$dir"
tt_keys d
tt_wait_for "Define Labels"
tt_keys F3
tt_wait_for "Enter Filename to save:"
tt_type sub/abcdefghijkl
tt_wait_for "Enter Filename to save: fghijkl "
tt_keys Enter
tt_wait_gone "Save Configuration"
tt_poll test -f "$dir/sub/abcdefghijkl.lbl" || fail "the long typed name was not saved whole: $(ls -A "$dir/sub")"
leave_program

tt_done
