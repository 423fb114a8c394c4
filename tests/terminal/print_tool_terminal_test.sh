# kestrova-print at a terminal: a list typed at the terminal ends at the first
# Ctrl-D, and a bad text file's own words cannot drive the terminal (an
# escape sequence that would retitle it is shown escaped instead).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
bin=$TT_BUILD/kestrova-print

label "$TT_DIR/name.lbl" '\002\000\001\001\014\000\000\001\001\000\000\000' 'Name:\001      '
tt_start "'$bin' --merge - name.lbl -o out.prn"
tt_keys Ann Enter Bo Enter
tt_wait_for "Bo"
tt_keys C-d
tt_expect_exit 0
printf 'Name:Ann    \r\nName:Bo     \r\n' | cmp -s - "$TT_DIR/out.prn" ||
  { echo "FAIL: the typed list's labels"; cat -A "$TT_DIR/out.prn"; TT_FAILED=1; }

printf 'label definition\nx\033]2;owned\007: 1\n' > "$TT_DIR/bad.txt"
tt_start "'$bin' --from-text bad.txt -o out.lbl"
tt_wait_for 'unknown statement "x\x1B]2;owned\x07"'
tt_expect_exit 1
title=$(tmux display -p -t =t: '#{pane_title}')
[ "$title" != owned ] || { echo "FAIL: the text retitled the terminal"; TT_FAILED=1; }
tt_done
