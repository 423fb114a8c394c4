# Helpers for the terminal tests of saving and of unsaved work; source after
# lib.sh and label_files.sh.

tt_type() { tmux send-keys -t =t: -l "$1"; }
HEADER='\012\000\002\001\012\000\000\000\001\000\000\000'

fail() { echo "FAIL: $*"; TT_FAILED=1; }

# Starts the program in directory $1 (default TT_DIR) as the user $2 (default: as is).
start_in() {
  local dir=${1:-$TT_DIR} user=${2:-}
  local run="'$TT_BUILD/kestrova'"
  [ -n "$user" ] && run="setpriv --reuid=$user --regid=$(id -g "$user") --clear-groups $run"
  tt_start "cd '$dir' && KESTROVA_PRINTER='$TT_DIR/printed.prn' $run"
  tt_wait_for "Version 5.01."
}

# Opens Define Label from the main menu and loads the only label file of the
# directory with F2.
load_only_label() {
  tt_keys d
  tt_wait_for "Define Labels"
  tt_keys F2
  tt_wait_for "*.LBL"
  tt_keys Enter
  tt_wait_gone "*.LBL"
}

# Loads the only label file of the directory, types X at the start of line 1,
# and saves with F3 and Enter as offered (waiting for the window to close
# unless $2 is "open").
edit_and_save_offered() {
  local offered=$1
  load_only_label
  tt_keys PageUp
  tt_type X
  tt_keys F3
  tt_wait_for "Enter Filename to save: $offered"
  tt_keys Enter
  [ "${2:-}" = open ] || tt_wait_gone "Save Configuration"
}

leave_program() {
  tt_keys Escape
  tt_wait_for "Version 5.01."
  tt_keys e
  tt_expect_exit 0
}

# Leaves the program from a work area with changes unsaved: L in the question.
leave_unsaved() {
  tt_keys Escape
  tt_wait_for "Version 5.01."
  tt_keys e
  tt_wait_for "The label has changes that are not saved."
  tt_keys l
  tt_expect_exit 0
}

holds_x() { LC_ALL=C grep -qF 'Xabc' "$1"; }
inode() { stat -c %i "$1"; }
