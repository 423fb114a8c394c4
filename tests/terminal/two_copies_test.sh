# Two copies on one file: A and B load x.lbl, B saves, then A's save asks
# " File Changed on Disk " before writing over B's work: Esc writes nothing and
# keeps A's work, S saves it under another name, O writes over. A file removed
# or replaced by a directory since the load is named before writing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
source "$(dirname "$0")/files_lib.sh"

holds() { LC_ALL=C grep -qF "$2" "$1"; }

# Session B beside A (session t) on the same server.
b_keys() { tmux send-keys -t =b: "$@"; }
b_shows() { tmux capture-pane -p -t =b: | grep -qF -- "$1"; }
b_wait_for() { tt_poll b_shows "$1" || fail "B: timed out waiting for: $1"; }

# A types a letter at the start of line 1 and saves with F3 as offered.
a_edit_and_save() {
  tt_keys PageUp
  tt_type "$1"
  tt_keys F3
  tt_wait_for "Enter Filename to save: x"
  tt_keys Enter
}

asks() {
  tt_wait_for " File Changed on Disk "
  tt_wait_for "$1"
  tt_wait_for "O Overwrite   S Save under another name   Esc Go back"
}

dir=$TT_DIR/shared
mkdir "$dir"
label "$dir/x.lbl" "$HEADER" 'abc'
start_in "$dir"
load_only_label
tmux new-session -d -s b -x 80 -y 25 \
  "cd '$dir' && KESTROVA_PRINTER='$TT_DIR/b.prn' '$TT_BUILD/kestrova'; sleep 30"
b_wait_for "Version 5.01."
b_keys d
b_wait_for "Define Labels"
b_keys F2
b_wait_for "*.LBL"
b_keys Enter
b_keys PageUp
tmux send-keys -t =b: -l B
b_wait_for " 1 : Babc"
b_keys F3
b_wait_for "Enter Filename to save: x"
b_keys Enter
tt_poll holds "$dir/x.lbl" Babc || fail "B did not save"
cp "$dir/x.lbl" "$TT_DIR/b.lbl"

# Esc: nothing written, A's work still on screen and unsaved.
a_edit_and_save A
asks "x.lbl has changed on disk since it was loaded or saved."
tt_keys Escape
tt_wait_gone "File Changed on Disk"
tt_wait_gone "Save Configuration"
tt_wait_for " 1 : Aabc"
cmp -s "$dir/x.lbl" "$TT_DIR/b.lbl" || fail "Esc wrote over B's work"
# S: the name again, A's work saved under another one; B's file stays.
tt_keys F3
tt_wait_for "Enter Filename to save: x"
tt_keys Enter
asks "x.lbl has changed on disk"
tt_keys s
tt_wait_gone "File Changed on Disk"
tt_wait_for "Enter Filename to save: x"
tt_keys End
tt_type 2
tt_keys Enter
tt_wait_gone "Save Configuration"
tt_poll test -f "$dir/x2.lbl" || fail "S did not save x2.lbl"
holds "$dir/x2.lbl" Aabc || fail "x2.lbl does not hold A's work"
cmp -s "$dir/x.lbl" "$TT_DIR/b.lbl" || fail "S wrote over B's work"

# O: F2 loads x.lbl (B's), someone writes it again, A's save overwrites.
tt_keys F2
tt_wait_for "*.LBL"
tt_keys Enter
tt_wait_gone "*.LBL"
tt_wait_for " 1 : Babc"
label "$dir/x.lbl" "$HEADER" 'Cabc'
a_edit_and_save O
asks "x.lbl has changed on disk"
tt_keys o
tt_wait_gone "Save Configuration"
tt_poll holds "$dir/x.lbl" OBabc || fail "O did not write A's work over the file"

# Removed since: said, and O writes it anew.
rm "$dir/x.lbl"
a_edit_and_save R
asks "x.lbl was removed since it was loaded or saved."
tt_keys o
tt_wait_gone "Save Configuration"
tt_poll holds "$dir/x.lbl" ROBabc || fail "O did not write the removed file anew"

# Replaced by a directory: said before writing; Esc keeps the work unsaved.
rm "$dir/x.lbl"
mkdir "$dir/x.lbl"
a_edit_and_save D
asks "x.lbl was replaced by something else since it was loaded."
tt_keys Escape
tt_wait_gone "Save Configuration"
leave_unsaved

tt_done
