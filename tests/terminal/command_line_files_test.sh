# Files named on the command line, through the real program: a label and a
# printer definition (in either order, told apart by extension in any case or
# by size) are loaded at start-up and are the files in use (F3 offers them and
# Enter writes back); a name that does not exist starts a new label that F3
# creates; a file that cannot be loaded leaves the program running with the
# error box naming the file and the cause; F2's error box names them too. A
# file destination is not created by the start, only by a print run.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
source "$(dirname "$0")/files_lib.sh"

# start_with ARGUMENTS...: the program in TT_DIR with those arguments.
start_with() {
  local arguments=
  for argument; do arguments+=" '$argument'"; done
  tt_start "KESTROVA_PRINTER='$TT_DIR/printed.prn' '$TT_BUILD/kestrova'$arguments"
  tt_wait_for "Version 5.01."
}

label "$TT_DIR/Ship.Lbl" "$HEADER" 'abc'
# A printer definition without an extension: its size tells it.
{ printf '\002\033\105'; zeros 162; } > "$TT_DIR/codes"
cp "$TT_DIR/codes" "$TT_DIR/DEFAULT.PRN"
printf '\033\055' | dd of="$TT_DIR/DEFAULT.PRN" bs=1 seek=1 conv=notrunc status=none

# ---- (1) kestrova PRINTER LABEL: both loaded, F3 writes back to each ----
start_with codes Ship.Lbl
tt_keys d
tt_wait_for "1 : abc"
# The file destination is made by a print run, not by the start.
[ ! -e "$TT_DIR/printed.prn" ] || fail "the start created the printer file"
tt_keys F4
tt_poll test -s "$TT_DIR/printed.prn" || fail "F4 did not print into the printer file"
tt_wait_for "1 : abc"
tt_keys PageUp
tt_type X
tt_keys F3
tt_wait_for "Enter Filename to save: Ship"
tt_keys Enter
tt_wait_gone "Save Configuration"
holds_x "$TT_DIR/Ship.Lbl" || fail "F3, Enter did not write back to Ship.Lbl"
[ ! -e "$TT_DIR/Ship.lbl" ] && [ ! -e "$TT_DIR/SHIP.LBL" ] || fail "F3 wrote another file than Ship.Lbl"
tt_keys Escape
tt_wait_for "Version 5.01."
# The named printer definition, not DEFAULT.PRN, is the one in use.
tt_keys p
tt_expect_row 3 "$(grid_row "Emphasis On" 27 69)"
tt_keys F3
tt_wait_for "Enter Filename to save: codes"
tt_keys Escape
tt_wait_gone "Save Configuration"
tt_keys Escape
tt_wait_for "Version 5.01."
leave_program_now() { tt_keys e; tt_expect_exit 0; }
leave_program_now

# ---- (2) kestrova NEW.LBL: a new label under that name, which F3 creates ----
start_with NEW.LBL
tt_keys d
tt_wait_for "Define Labels"
tt_keys PageUp
tt_type new
tt_keys F3
tt_wait_for "Enter Filename to save: NEW"
tt_keys Enter
tt_wait_gone "Save Configuration"
[ "$(stat -c %s "$TT_DIR/NEW.LBL" 2> /dev/null)" = 1986 ] || fail "F3 did not create NEW.LBL"
LC_ALL=C grep -qF 'new' "$TT_DIR/NEW.LBL" || fail "NEW.LBL does not hold the typed text"
tt_keys Escape
tt_wait_for "Version 5.01."
leave_program_now

# ---- (2b) Paths as given: F3 offers each whole and writes back to it ----
# Another extension, a directory part: no new NAME.LBL in the current directory.
mkdir "$TT_DIR/given" "$TT_DIR/given/sub"
label "$TT_DIR/given/my.label.dat" "$HEADER" 'abc'
label "$TT_DIR/given/sub/x.LBL" "$HEADER" 'abc'
for given in my.label.dat sub/x.LBL; do
  tt_start "cd '$TT_DIR/given' && KESTROVA_PRINTER='$TT_DIR/printed.prn' '$TT_BUILD/kestrova' '$given'"
  tt_wait_for "Version 5.01."
  tt_keys d
  tt_wait_for "1 : abc"
  tt_keys PageUp
  tt_type X
  tt_keys F3
  tt_wait_for "Enter Filename to save: $given "
  tt_keys Enter
  tt_wait_gone "Save Configuration"
  holds_x "$TT_DIR/given/$given" || fail "F3, Enter did not write back to $given"
  [ "$(ls -A "$TT_DIR/given" | sort | tr '\n' ' ')" = "my.label.dat sub " ] ||
    fail "F3 for $given wrote another file: $(ls -A "$TT_DIR/given")"
  tt_keys Escape
  tt_wait_for "Version 5.01."
  leave_program_now
done
# A new name is created exactly as typed, not as NAME.LBL.
tt_start "cd '$TT_DIR/given' && '$TT_BUILD/kestrova' fresh.dat"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys F3
tt_wait_for "Enter Filename to save: fresh.dat "
tt_keys Enter
tt_wait_gone "Save Configuration"
[ "$(stat -c %s "$TT_DIR/given/fresh.dat" 2> /dev/null)" = 1986 ] || fail "F3 did not create fresh.dat as typed"
[ ! -e "$TT_DIR/given/fresh.lbl" ] || fail "F3 created fresh.lbl"
tt_keys Escape
tt_wait_for "Version 5.01."
leave_program_now

# ---- (3) A file that cannot be loaded: the program starts, the box names it ----
head -c 100 /dev/zero > "$TT_DIR/short.lbl"
start_with short.lbl
tt_wait_for "Error loading label file."
tt_wait_for "File: short.lbl"
tt_wait_for "File is too short."
tt_keys Escape
tt_wait_gone "Error loading label file."
tt_keys d
tt_wait_for "Number of labels     : 10 "
tt_keys Escape
tt_wait_for "Version 5.01."
leave_program_now

# F2 names the file and the cause under the box's own first line.
mkdir "$TT_DIR/f2"
mv "$TT_DIR/short.lbl" "$TT_DIR/f2/"
tt_start "cd '$TT_DIR/f2' && '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys F2
tt_wait_for "*.LBL"
tt_keys Enter
tt_wait_for "Error loading  file."
tt_wait_for "File: $TT_DIR/f2/short.lbl"
tt_wait_for "File is too short."
tt_keys Escape
tt_wait_gone "File is too short."
tt_keys Escape
tt_wait_for "Version 5.01."
leave_program_now

# An unreadable file (a directory) names the system's cause.
mkdir "$TT_DIR/dir.lbl"
start_with dir.lbl
tt_wait_for "File: dir.lbl"
tt_wait_for "Is a directory."
tt_keys Escape
tt_wait_gone "File: dir.lbl"
leave_program_now

tt_done
