# A recovery file always lands: SIGHUP with a label and printer codes unsaved
# writes both beside the work, and the next start names both; where the
# current directory takes none (read-only, a full file system, removed) both
# go to the state directory ($XDG_STATE_HOME/kestrova) and the next start
# names them there; where that cannot be made either, the program says so on
# the terminal as it ends, and the next start says the work could not be kept.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
source "$(dirname "$0")/files_lib.sh"

MOUNTS=()
# The panes go first: a shell still in a mounted directory keeps it busy.
cleanup_mounts() {
  local mount
  tmux kill-server 2>/dev/null
  for mount in "${MOUNTS[@]}"; do umount "$mount" 2>/dev/null || umount -l "$mount"; done
  tt_cleanup
}
trap cleanup_mounts EXIT

# A small file system of our own, as root where mounting is allowed.
can_mount=0
if [ "$(id -u)" = 0 ] && mkdir "$TT_DIR/probe" && mount -t tmpfs -o size=64k tmpfs "$TT_DIR/probe" 2>/dev/null; then
  umount "$TT_DIR/probe"
  can_mount=1
fi

# run_in DIR STATE: the program in DIR with XDG_STATE_HOME=STATE.
run_in() {
  tt_start "cd '$1' && XDG_STATE_HOME='$2' KESTROVA_PRINTER='$TT_DIR/printed.prn' '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
}

# Types into a label line and a printer code, and closes the terminal.
unsaved_work_then_hangup() {
  tt_keys d
  tt_wait_for "Define Labels"
  tt_keys PageUp
  tt_type Kept
  tt_wait_for " 1 : Kept"
  tt_keys Escape
  tt_wait_for "Version 5.01."
  tt_keys Down Enter
  tt_wait_for "Kestrova Printer Setup"
  tt_keys 2 7
  tt_wait_for "[ 27]"
  kill -HUP "$(tt_pid)"
  tt_expect_exit 129
}

# expect_notices TEXT...: the next start shows each notice in turn.
expect_notices() {
  local text
  for text in "$@"; do
    tt_wait_for "$text"
    tt_keys Escape
  done
  tt_wait_gone "NOTE"
  # Already on the main menu: an Esc sent now could reach the program with
  # the e in one read, as Alt-E.
  tt_keys e
  tt_expect_exit 0
}

# ---- (1) Beside the work: both recovery files, both named at the next start ----
dir=$TT_DIR/plain
mkdir "$dir"
run_in "$dir" "$TT_DIR/s0"
unsaved_work_then_hangup
[ "$(ls -A "$dir")" = "$(printf 'label.save.lbl\nprinter.save.prn')" ] || fail "not both recovery files: $(ls -A "$dir")"
run_in "$dir" "$TT_DIR/s0"
expect_notices "Unsaved work was kept in label.save.lbl; F2 loads it." \
  "Unsaved work was kept in printer.save.prn; F2 loads it."

# ---- (2) A read-only directory, a full file system, a removed directory ----
for case in readonly full removed; do
  dir=$TT_DIR/$case
  state=$TT_DIR/s-$case
  mkdir "$dir"
  case $case in
    readonly)
      if [ "$can_mount" = 1 ]; then
        mount -t tmpfs -o ro,size=64k tmpfs "$dir" && MOUNTS+=("$dir")
      elif [ "$(id -u)" != 0 ]; then
        chmod 0555 "$dir"
      else
        echo "SKIP (loud): root writes every directory and may not mount one read-only here"
        continue
      fi
      ;;
    full)
      if [ "$can_mount" = 0 ]; then
        echo "SKIP (loud): no small file system to fill without root"
        continue
      fi
      mount -t tmpfs -o size=64k tmpfs "$dir" && MOUNTS+=("$dir")
      dd if=/dev/zero of="$dir/filler" bs=4k 2>/dev/null
      ;;
  esac
  run_in "$dir" "$state"
  [ "$case" = removed ] && rmdir "$dir"
  unsaved_work_then_hangup
  listing=$(ls -A "$state/kestrova" 2>/dev/null)
  [ "$listing" = "$(printf 'label.save.lbl\nprinter.save.prn')" ] || fail "$case: the state directory holds: $listing"
  [ "$case" = removed ] || { [ -z "$(ls -A "$dir" | grep save)" ] || fail "$case: $(ls -A "$dir")"; }
  run_in "$TT_DIR" "$state"
  expect_notices "$state/kestrova/label.save.lbl" "$state/kestrova/printer.save.prn"
done

# ---- (3) Nowhere to keep it: the next start says so ----
if [ "$can_mount" = 1 ]; then
  dir=$TT_DIR/full
  touch "$TT_DIR/not-a-directory"
  run_in "$dir" "$TT_DIR/not-a-directory"
  unsaved_work_then_hangup
  run_in "$dir" "$TT_DIR/not-a-directory"
  expect_notices "Unsaved work could not be kept when the program last ended."
fi

# ---- (4) Nowhere at all, not even for the mark: said on the terminal, once restored ----
dir=$TT_DIR/gone
mkdir "$dir"
touch "$TT_DIR/not-a-directory"
run_in "$dir" "$TT_DIR/not-a-directory"
rmdir "$dir"
unsaved_work_then_hangup
# On the shell's screen after the program, so written after the terminal was restored.
tt_wait_for "kestrova: the unsaved label is lost: no recovery copy could be written"
tt_wait_for "kestrova: the unsaved printer definition is lost"
tt_expect_terminal_restored

tt_done
