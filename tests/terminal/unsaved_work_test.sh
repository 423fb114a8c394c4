# Unsaved work, through the real program: Exit and F2 over unsaved changes
# ask, and each answer does what it says; SIGHUP or SIGTERM with changes leaves
# a recovery file, never over another file and no more open than the file it
# stands for, that the next start names once and F2 loads back byte-exact.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
source "$(dirname "$0")/files_lib.sh"

# ---- (1) Exit and F2 over unsaved changes ask; each answer does what it says ----
dir=$TT_DIR/ask
mkdir "$dir"
label "$dir/work.lbl" "$HEADER" 'abc'
cp "$dir/work.lbl" "$TT_DIR/work.orig"
start_in "$dir"
load_only_label
tt_keys PageUp
tt_type X
# F2 asks; Esc goes back with the text kept, L opens the picker.
tt_keys F2
tt_wait_for "The label has changes that are not saved."
tt_wait_for "S Save   L Leave without saving   Esc Go back"
tt_keys Escape
tt_wait_gone "Unsaved Changes"
tt_wait_for " 1 : Xabc"
tt_not_shows "*.LBL" || fail "Esc in the question opened the picker"
tt_keys F2
tt_wait_for "Unsaved Changes"
tt_keys l
tt_wait_for "*.LBL"
tt_keys Escape
tt_wait_gone "*.LBL"
# Exit asks; Esc keeps the program running.
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_wait_for "The label has changes that are not saved."
tt_keys Escape
tt_wait_gone "Unsaved Changes"
tt_wait_for "Version 5.01."
[ -f "$TT_DIR/rc" ] && fail "Esc in the Exit question ended the program"
# S saves through the F3 dialog, then leaves.
tt_keys e
tt_wait_for "Unsaved Changes"
tt_keys s
tt_wait_for "Enter Filename to save: work"
tt_keys Enter
tt_expect_exit 0
holds_x "$dir/work.lbl" || fail "S in the Exit question did not save work.lbl"
# L leaves without saving: the file keeps its bytes.
cp "$TT_DIR/work.orig" "$dir/work.lbl"
start_in "$dir"
tt_keys d
tt_wait_for "Define Labels"
tt_keys PageUp
tt_type X
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_wait_for "Unsaved Changes"
tt_keys l
tt_expect_exit 0
cmp -s "$dir/work.lbl" "$TT_DIR/work.orig" || fail "L in the Exit question changed work.lbl"
[ "$(ls -A "$dir")" = work.lbl ] || fail "files written by leaving: $(ls -A "$dir")"
# A label loaded and left as it was asks nothing.
start_in "$dir"
load_only_label
tt_keys PageUp Down PageDown
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_expect_exit 0

# ---- (2) SIGHUP with changes: a recovery file, named once at the next start, loads byte-exact ----
dir=$TT_DIR/hangup
mkdir "$dir"
label "$dir/ship.lbl" "$HEADER" 'abc'
# A private label: its recovery copy is as private.
chmod 0600 "$dir/ship.lbl"
cp "$dir/ship.lbl" "$TT_DIR/ship.orig"
start_in "$dir"
load_only_label
tt_keys PageUp
tt_type X
tt_keys PageDown
tt_wait_for "Number of labels"
pid=$(tt_pid)
kill -HUP "$pid"
tt_expect_exit 129
[ -f "$dir/ship.save.lbl" ] || { fail "no recovery file after SIGHUP:"; ls -A "$dir"; }
cmp -s "$dir/ship.lbl" "$TT_DIR/ship.orig" || fail "SIGHUP changed ship.lbl"
holds_x "$dir/ship.save.lbl" || fail "the recovery file does not hold the change"
[ "$(stat -c %s "$dir/ship.save.lbl")" = 1986 ] || fail "the recovery file is not 1986 bytes"
[ "$(stat -c %a "$dir/ship.save.lbl")" = 600 ] || fail "the recovery copy of a 0600 file is $(stat -c %a "$dir/ship.save.lbl")"
# A second hang-up with the name taken writes beside it, never over it.
cp "$dir/ship.save.lbl" "$TT_DIR/recovery.first"
start_in "$dir"
tt_wait_for "Unsaved work was kept in ship.save.lbl; F2 loads it."
tt_keys Escape
tt_wait_gone "NOTE"
tt_keys d
tt_wait_for "Define Labels"
tt_keys F2
tt_wait_for "ship.save"
tt_keys Right Enter
tt_wait_gone "*.LBL"
tt_wait_for " 1 : Xabc"
# Saved back under a new name, the bytes are the recovery file's.
tt_keys F3
tt_wait_for "Enter Filename to save: ship.save"
tt_keys End BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
tt_type "copy"
tt_keys Enter
tt_wait_gone "Save Configuration"
tt_poll test -f "$dir/copy.lbl"
cmp -s "$dir/copy.lbl" "$dir/ship.save.lbl" || fail "the recovery file did not load back byte-exact"
tt_keys PageUp
tt_type Y
tt_keys PageDown
pid=$(tt_pid)
kill -TERM "$pid"
tt_expect_exit 143
cmp -s "$dir/ship.save.lbl" "$TT_DIR/recovery.first" || fail "a later SIGTERM wrote over ship.save.lbl"
[ -f "$dir/copy.save.lbl" ] || { fail "no recovery file after SIGTERM:"; ls -A "$dir"; }
# Said once: the next start names only the new file, the one after names none.
start_in "$dir"
tt_wait_for "Unsaved work was kept in copy.save.lbl"
tt_keys Escape
tt_wait_gone "NOTE"
tt_keys e
tt_expect_exit 0
start_in "$dir"
tt_keys d
tt_wait_for "Define Labels"
tt_not_shows "NOTE" || fail "the recovery file was announced twice"
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_expect_exit 0

tt_done
