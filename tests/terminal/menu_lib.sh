# Helpers for terminal tests of menus; source after lib.sh.

# Prints the text shown with the highlight bar's light grey background (SGR 47)
# on the given rows of the pane (default: the main menu's rows 11 to 17).
tt_highlighted() {
  local first=${1:-11} last=${2:-17}
  tmux capture-pane -p -e -t t | sed -n "${first},${last}p" |
    grep -o $'\e\\[47m[^\e]*' | sed $'s/^\e\\[47m//; s/ *$//'
}

# Fails unless the highlighted text is the expected one.
tt_expect_highlighted() {
  local expected=$1 actual
  actual=$(tt_highlighted "${2:-11}" "${3:-17}")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: highlighted '$actual', expected '$expected'"; TT_FAILED=1
  fi
}

# Fails unless the pane shows the same as the saved capture (file $1).
tt_expect_unchanged() {
  if ! diff <(cat "$1") <(tmux capture-pane -p -e -t t) >/dev/null; then
    echo "FAIL: screen changed"; diff <(cat "$1") <(tmux capture-pane -p -e -t t) | cat -v | head; TT_FAILED=1
  fi
}
