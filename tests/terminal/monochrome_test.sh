# NO_COLOR gives the monochrome display: no colour codes, only normal, bold,
# reverse or underline.
source "$(dirname "$0")/lib.sh"

tt_start "NO_COLOR=1 '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
if tmux capture-pane -p -e -t =t: | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|38;|48;)[0-9;]*m'; then
  echo "FAIL: colour codes shown under NO_COLOR"; tmux capture-pane -p -e -t =t: | head -3 | cat -v; TT_FAILED=1
fi
tt_keys E
tt_expect_exit 0

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tmux capture-pane -p -e -t =t: | grep -qE $'\e\\[[0-9;]*44' || { echo "FAIL: no blue background in colour"; TT_FAILED=1; }
tt_keys E
tt_done
