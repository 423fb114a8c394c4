# Files as they are kept on Linux, through the real program: F3 after F2
# writes back to the very file loaded (a long name, a name that is not UTF-8),
# keeps a hard-linked file's links, a file's owner and mode (as root), writes
# through a symbolic link and into a writable file of a read-only directory
# (as an unprivileged user); a failed save loses nothing; Exit and F2 over
# unsaved changes ask, and each answer does what it says; SIGHUP with changes
# leaves a recovery file that the next start names once and F2 loads back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

tt_type() { tmux send-keys -t t -l "$1"; }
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

# Loads the only label file of the directory, types X at the start of line 1,
# and saves with F3 and Enter as offered (waiting for the window to close
# unless $2 is "open").
edit_and_save_offered() {
  local offered=$1
  tt_keys d
  tt_wait_for "Define Labels"
  tt_keys F2
  tt_wait_for "*.LBL"
  tt_keys Enter
  tt_wait_gone "*.LBL"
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

holds_x() { LC_ALL=C grep -qF 'Xabc' "$1"; }
inode() { stat -c %i "$1"; }

# ---- (1) A long name and a name that is not UTF-8: F3, Enter writes that very file ----
for name in 'shipping-labels-for-the-north-warehouse.LBL' $'\xff\xfebad.lbl'; do
  dir=$TT_DIR/names
  rm -rf "$dir"; mkdir "$dir"
  label "$dir/$name" "$HEADER" 'abc'
  start_in "$dir"
  offered=$(printf '%s' "${name%.*}" | iconv -f UTF-8 -t UTF-8 -c 2>/dev/null)
  [ "$name" = $'\xff\xfebad.lbl' ] && offered='??bad'
  edit_and_save_offered "$offered"
  [ "$(ls -A "$dir" | wc -l)" = 1 ] || { fail "a second file was written for $offered:"; ls -A "$dir"; }
  holds_x "$dir/$name" || fail "$offered does not hold the new bytes"
  [ "$(stat -c %s "$dir/$name")" = 1986 ] || fail "$offered is not 1986 bytes"
  leave_program
done

# ---- (2) A hard-linked file keeps its links; a symbolic link writes through ----
dir=$TT_DIR/links
mkdir "$dir" "$dir/lib"
label "$dir/lib/shared.lbl" "$HEADER" 'abc'
ln "$dir/lib/shared.lbl" "$dir/shared.lbl"
ln -s lib/shared.lbl "$dir/alias.lbl"
before=$(inode "$dir/shared.lbl")
start_in "$dir"
edit_and_save_offered alias
[ -L "$dir/alias.lbl" ] || fail "the symbolic link was replaced"
[ "$(stat -c %h "$dir/shared.lbl")" = 2 ] || fail "the link count is $(stat -c %h "$dir/shared.lbl"), not 2"
[ "$(inode "$dir/shared.lbl")" = "$before" ] || fail "the hard-linked file got a new inode"
holds_x "$dir/shared.lbl" && holds_x "$dir/lib/shared.lbl" || fail "a linked name shows the old bytes"
[ "$(ls -A "$dir/lib")" = shared.lbl ] || fail "files left in lib: $(ls -A "$dir/lib")"
leave_program

# ---- (3) As root: a file of another user keeps its owner and mode ----
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  dir=$TT_DIR/owned
  mkdir "$dir"
  label "$dir/theirs.lbl" "$HEADER" 'abc'
  chown nobody:"$(id -gn nobody)" "$dir/theirs.lbl"
  chmod 0640 "$dir/theirs.lbl"
  start_in "$dir"
  edit_and_save_offered theirs
  holds_x "$dir/theirs.lbl" || fail "theirs.lbl does not hold the new bytes"
  [ "$(stat -c '%U %a' "$dir/theirs.lbl")" = "nobody 640" ] ||
    fail "owner and mode are now $(stat -c '%U %a' "$dir/theirs.lbl"), not nobody 640"
  leave_program
else
  echo "SKIP: not root, the save of another user's file is not tried"
fi

# ---- (4) As an unprivileged user: a writable file in a read-only directory saves ----
user=
if [ "$(id -u)" != 0 ]; then
  user=
  unprivileged=1
elif id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
  user=nobody
  unprivileged=1
else
  unprivileged=0
fi
if [ "$unprivileged" = 1 ]; then
  chmod 755 "$TT_DIR"
  dir=$TT_DIR/readonly
  mkdir "$dir"
  label "$dir/mine.lbl" "$HEADER" 'abc'
  [ -n "$user" ] && chown "$user" "$dir/mine.lbl"
  chmod 0555 "$dir"
  start_in "$dir" "$user"
  edit_and_save_offered mine
  tt_not_shows "Error saving file." || fail "the save failed in the read-only directory"
  holds_x "$dir/mine.lbl" || fail "mine.lbl does not hold the new bytes"
  leave_program
  chmod 0755 "$dir"
else
  echo "SKIP (loud): no unprivileged user to try the read-only directory with"
fi

# ---- (5) A failed save loses nothing: the file stays, the work is still unsaved ----
dir=$TT_DIR/failed
mkdir "$dir"
label "$dir/locked.lbl" "$HEADER" 'abc'
chmod 0444 "$dir/locked.lbl"
cp "$dir/locked.lbl" "$TT_DIR/locked.orig"
start_in "$dir"
edit_and_save_offered locked open
tt_wait_for "Error saving file."
tt_wait_gone "Save Configuration"
cmp -s "$dir/locked.lbl" "$TT_DIR/locked.orig" || fail "the failed save changed locked.lbl"
[ "$(ls -A "$dir")" = locked.lbl ] || fail "files left after the failed save: $(ls -A "$dir")"
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_wait_for "The label has changes that are not saved."
tt_keys l
tt_expect_exit 0

# ---- (6) Exit and F2 over unsaved changes ask; each answer does what it says ----
dir=$TT_DIR/ask
mkdir "$dir"
label "$dir/work.lbl" "$HEADER" 'abc'
cp "$dir/work.lbl" "$TT_DIR/work.orig"
start_in "$dir"
tt_keys d
tt_wait_for "Define Labels"
tt_keys F2
tt_wait_for "*.LBL"
tt_keys Enter
tt_wait_gone "*.LBL"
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
tt_keys d
tt_wait_for "Define Labels"
tt_keys F2
tt_wait_for "*.LBL"
tt_keys Enter
tt_wait_gone "*.LBL"
tt_keys PageUp Down PageDown
tt_keys Escape
tt_wait_for "Version 5.01."
tt_keys e
tt_expect_exit 0

# ---- (7) SIGHUP with changes: a recovery file, named once at the next start, loads byte-exact ----
dir=$TT_DIR/hangup
mkdir "$dir"
label "$dir/ship.lbl" "$HEADER" 'abc'
cp "$dir/ship.lbl" "$TT_DIR/ship.orig"
start_in "$dir"
tt_keys d
tt_wait_for "Define Labels"
tt_keys F2
tt_wait_for "*.LBL"
tt_keys Enter
tt_wait_gone "*.LBL"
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
