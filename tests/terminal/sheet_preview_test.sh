# Shift-F4 with KESTROVA_STOCK=letter-30: the sheet in the window, its places
# numbered as F4 numbers them, PgDn to the next sheet's page number (PgUp,
# End and Home back and forth), Esc back to the screen as it was; with a list
# chosen (Alt-L) its records fill the places, in order, with their numbers.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
export LC_ALL=C.UTF-8

cd "$TT_DIR" || exit 1
# 40 labels, 2 lines of width 12, numbered from 1 in one column.
label tag.lbl '\050\000\002\001\014\000\000\001\001\000\000\000' 'Kestrova tag' 'No. \016'

# A grid row of three places of 24 cells, as the pane shows it.
places() { printf '│ │%-24s│%-24s│%-24s│ │' "$1" "$2" "$3"; }
expect_row() { tt_expect_row "$1" "$2" || TT_FAILED=1; }

tt_start "KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='$TT_DIR/out.pdf' TERM=xterm '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 40
before=$(tmux capture-pane -e -p -t =t:)

tt_keys S-F4
tt_wait_for " Page Preview: letter-30 "
tt_wait_for " Page 1 of 2   Labels 1-30 of 40 "
expect_row 3 "│ ┌$(printf '─%.0s' {1..24})┬$(printf '─%.0s' {1..24})┬$(printf '─%.0s' {1..24})┐ │"
expect_row 4 "$(places 'Kestrova tag No. 1' 'Kestrova tag No. 2' 'Kestrova tag No. 3')"
expect_row 6 "$(places 'Kestrova tag No. 4' 'Kestrova tag No. 5' 'Kestrova tag No. 6')"
expect_row 22 "$(places 'Kestrova tag No. 28' 'Kestrova tag No. 29' 'Kestrova tag No. 30')"

tt_keys PageDown
tt_wait_for " Page 2 of 2   Labels 31-40 of 40 "
expect_row 4 "$(places 'Kestrova tag No. 31' 'Kestrova tag No. 32' 'Kestrova tag No. 33')"
expect_row 10 "$(places 'Kestrova tag No. 40' '' '')"
tt_keys PageUp
tt_wait_for " Page 1 of 2   Labels 1-30 of 40 "
tt_keys End
tt_wait_for " Page 2 of 2   Labels 31-40 of 40 "
tt_keys Home
tt_wait_for " Page 1 of 2   Labels 1-30 of 40 "

# Esc puts the screen back exactly, and nothing was printed.
tt_keys Escape
tt_wait_gone " Page Preview: "
after_is() { [ "$(tmux capture-pane -e -p -t =t:)" == "$before" ]; }
tt_poll after_is || { echo "FAIL: the screen after the preview differs"; TT_FAILED=1; }
[ ! -e out.pdf ] || { echo "FAIL: the preview printed"; TT_FAILED=1; }

# A list: a record a label, field 1 after "Name:", field 2 before the number.
label name.lbl '\003\000\002\001\014\000\000\001\001\000\000\000' 'Name:\001      ' '\002    #\016   '
printf 'name,town\nAnn,Oslo\nBob,Rome\n"Cy, Jr",Lima\nDee,Kyiv\n' > people.csv
tt_start "KESTROVA_STOCK=letter-30 TERM=xterm '$TT_BUILD/kestrova' name.lbl"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"
tt_keys M-l
tt_wait_for "$TT_DIR/*.CSV;*.TXT"
tt_keys Enter
tt_wait_for "Does the first line name the columns?"
tt_keys y
tt_wait_for "F4:Print List"
tt_keys S-F4
tt_wait_for " Page 1 of 1   Labels 1-4 of 4 "
expect_row 4 "$(places 'Name:Ann Oslo #1' 'Name:Bob Rome #2' 'Name:Cy, Jr Lima #3')"
expect_row 6 "$(places 'Name:Dee Kyiv #4' '' '')"
tt_keys Escape
tt_wait_gone " Page Preview: "
tt_wait_for "F4:Print List"
tt_done
