# Saving as Linux users keep files, through the real program: F3 after F2
# writes back to the very file loaded (a long name, a name that is not UTF-8),
# keeps a hard-linked file's links, a file's owner and mode (as root), writes
# through a symbolic link and into a writable file of a read-only directory
# (as an unprivileged user); a failed save loses nothing and its error box
# names the file and the cause, and a hard-linked file written in place past
# a file size limit is put back as it was; a symbolic link put in the file's
# place while "File Changed on Disk" is open is never written through.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
source "$(dirname "$0")/files_lib.sh"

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
tt_wait_for "File: $dir/locked.lbl"
tt_wait_for "Permission denied."
tt_keys Escape
tt_wait_gone "Save Configuration"
cmp -s "$dir/locked.lbl" "$TT_DIR/locked.orig" || fail "the failed save changed locked.lbl"
[ "$(ls -A "$dir")" = locked.lbl ] || fail "files left after the failed save: $(ls -A "$dir")"
leave_unsaved

# ---- (6) A hard-linked file written in place past a file size limit is put back ----
dir=$TT_DIR/limit
mkdir "$dir"
label "$dir/linked.lbl" "$HEADER" 'abc'
ln "$dir/linked.lbl" "$dir/other.lbl"
cp "$dir/linked.lbl" "$TT_DIR/linked.orig"
tt_start "cd '$dir' && KESTROVA_PRINTER='$TT_DIR/printed.prn' prlimit --fsize=1024 '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
load_only_label
tt_keys PageUp
tt_type X
tt_keys F3
tt_wait_for "Enter Filename to save: linked"
tt_keys Enter
tt_wait_for "Error saving file."
tt_wait_for "File too large."
tt_keys Escape
tt_wait_gone "Save Configuration"
cmp -s "$dir/linked.lbl" "$TT_DIR/linked.orig" || fail "the save past the size limit left linked.lbl changed"
[ "$(stat -c %h "$dir/linked.lbl")" = 2 ] || fail "the hard link was broken"
leave_unsaved

# ---- (7) A link put in the file's place while the question is open ----
dir=$TT_DIR/planted
mkdir "$dir"
label "$dir/work.lbl" "$HEADER" 'abc'
printf 'not a label, not yours to write' > "$TT_DIR/victim"
cp "$TT_DIR/victim" "$TT_DIR/victim.orig"
start_in "$dir"
load_only_label
tt_keys PageUp
tt_type X
# Someone else writes the file: F3 asks before writing over it.
label "$dir/work.lbl" "$HEADER" 'def'
tt_keys F3
tt_wait_for "Enter Filename to save: work"
tt_keys Enter
tt_wait_for "File Changed on Disk"
# While the question is open, the name becomes a link to another file.
rm "$dir/work.lbl"
ln -s "$TT_DIR/victim" "$dir/work.lbl"
tt_keys o
tt_wait_for "Error saving file."
tt_wait_for "It was made a symbolic link meanwhile; nothing was written."
cmp -s "$TT_DIR/victim" "$TT_DIR/victim.orig" || fail "the save wrote through a link planted during the question"
[ -L "$dir/work.lbl" ] || fail "the planted link was replaced"
tt_keys Escape
tt_wait_gone "Save Configuration"
tt_wait_for " 1 : Xabc"
leave_unsaved

tt_done
