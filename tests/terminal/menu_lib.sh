# Helpers for terminal tests of menus; source after lib.sh.

# Prints the text shown with the highlight bar's light grey background (SGR 47)
# on the given rows of the pane (default: the main menu's rows 11 to 17).
tt_highlighted() {
  local first=${1:-11} last=${2:-17}
  tmux capture-pane -p -e -t =t: | sed -n "${first},${last}p" |
    grep -o $'\e\\[47m[^\e]*' | sed $'s/^\e\\[47m//; s/ *$//'
}

tt_highlight_is() { [ "$(tt_highlighted "$2" "$3")" == "$1" ]; }

# Waits until the highlighted text is the expected one; fails on time-out.
tt_expect_highlighted() {
  local expected=$1 first=${2:-11} last=${3:-17}
  if ! tt_poll tt_highlight_is "$expected" "$first" "$last"; then
    echo "FAIL: highlighted '$(tt_highlighted "$first" "$last")', expected '$expected'"; TT_FAILED=1
  fi
}

tt_capture_is() { diff <(cat "$1") <(tmux capture-pane -p -e -t =t:) >/dev/null; }

# Waits until the pane, colours included, is the saved capture (file $1). Keys
# go in order: to prove keys that should change nothing were read, follow them
# with keys that move the highlight away and back, and wait for each move.
tt_expect_unchanged() {
  if ! tt_poll tt_capture_is "$1"; then
    echo "FAIL: screen changed"; diff <(cat "$1") <(tmux capture-pane -p -e -t =t:) | cat -v | head; TT_FAILED=1
  fi
}
