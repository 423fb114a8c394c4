# Shift-F4 on Define Label: the preview window shows what kestrova-print
# --preview shows for the same saved label, cell for cell and style for style
# (each style of the one standing for one style of the other), with the line
# that names what its User A block is drawn as on pages; PgDn and End move
# over a job longer than the window, F1 explains it, and Esc puts the screen
# back exactly.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"
export LC_ALL=C.UTF-8
unset NO_COLOR

cd "$TT_DIR" || exit 1
# 40 labels of 3 lines, 3 across, width 18, 1 blank line between rows, a left
# margin of 2, sequence width -4 from 7: 14 rows of 4 lines, 56 lines of paper.
label preview.lbl '\050\000\003\003\022\001\002\374\007\000\000\000' \
  'Lot \016... Widgets  ' 'Emphasis Under AB ' 'Plain italic here '
# Attributes (cell n of line l is byte 1006 + (l - 1) * 18 + n - 1):
# line 2: emphasis 1-8, underline 10-14, user A 16-17; line 3: italics 7-12,
# and a printer reset at cell 1.
attrs() { printf "$2" | dd of=preview.lbl bs=1 seek=$((1006 + $1)) conv=notrunc status=none; }
attrs 18 '\001\001\001\001\001\001\001\001\000\010\010\010\010\010\000\040\040'
attrs 36 '\200\000\000\000\000\000\020\020\020\020\020\020'
"$TT_BUILD/kestrova-print" --preview preview.lbl > plain.txt || { echo "FAIL: kestrova-print --preview"; exit 1; }

# styled FIRST ROWS FROM WIDTH: from a `capture-pane -e` on standard input,
# ROWS rows from row FIRST and WIDTH columns from column FROM (1-based), each
# row as its text and then one letter per cell for its style; letters are given
# to styles in the order they first appear, and a last list says which style
# each letter is (bold, dim, italic, underline, reverse / foreground / background).
styled() {
  local first=$1 rows=$2 from=$3 width=$4
  local -A letters=()
  local alphabet=abcdefghijklmnopqrstuvwxyz next=0
  local bold=0 dim=0 italic=0 under=0 rev=0 fg=- bg=- row=0 line rest ch params p text marks col key
  local -a list
  while IFS= read -r line; do
    row=$((row + 1))
    text="" marks="" col=0
    while [ -n "$line" ] || [ "$col" -lt $((from - 1 + width)) ]; do
      if [[ $line == $'\e['* ]]; then
        rest=${line#$'\e['}
        params=${rest%%[!0-9;]*}
        line=${rest:${#params}+1}
        [ "${rest:${#params}:1}" = m ] || continue
        IFS=';' read -r -a list <<< "${params:-0}"
        local i=0
        while [ $i -lt ${#list[@]} ]; do
          p=${list[$i]:-0}
          case $p in
            0) bold=0 dim=0 italic=0 under=0 rev=0 fg=- bg=- ;;
            1) bold=1 ;; 2) dim=1 ;; 3) italic=1 ;; 4) under=1 ;; 7) rev=1 ;;
            22) bold=0 dim=0 ;; 23) italic=0 ;; 24) under=0 ;; 27) rev=0 ;;
            3[0-7]|9[0-7]) fg=$p ;; 39) fg=- ;; 4[0-7]|10[0-7]) bg=$p ;; 49) bg=- ;;
            38|48)
              if [ "${list[$((i + 1))]}" = 5 ]; then p="$p:${list[$((i + 2))]}"; i=$((i + 2))
              else p="$p:${list[$((i + 2))]}:${list[$((i + 3))]}:${list[$((i + 4))]}"; i=$((i + 4)); fi
              if [ "${p%%:*}" = 38 ]; then fg=$p; else bg=$p; fi ;;
          esac
          i=$((i + 1))
        done
        continue
      fi
      if [ -n "$line" ]; then ch=${line:0:1}; line=${line:1}; else ch=' '; fi
      col=$((col + 1))
      [ "$col" -ge "$from" ] && [ "$col" -lt $((from + width)) ] || continue
      [ "$row" -ge "$first" ] && [ "$row" -lt $((first + rows)) ] || continue
      key="$bold$dim$italic$under$rev/$fg/$bg"
      if [ -z "${letters[$key]:-}" ]; then letters[$key]=${alphabet:next:1}; next=$((next + 1)); fi
      text+=$ch marks+=${letters[$key]}
    done
    [ "$row" -ge "$first" ] && [ "$row" -lt $((first + rows)) ] && printf '%s|%s\n' "$text" "$marks"
  done
  # Then what each letter stands for, so that the colours themselves compare.
  for key in "${!letters[@]}"; do printf '%s=%s\n' "${letters[$key]}" "$key"; done | LC_ALL=C sort
}

# The paper rows of the window (rows 3-20, columns 3-77; row 21 is the
# legend of the codes) as plain text.
paper() { tt_screen | sed -n 3,20p | while IFS= read -r line; do printf '%-75.75s\n' "${line:2}"; done; }
expected_lines() { sed -n "$1,$2p" plain.txt | while IFS= read -r line; do printf '%-75.75s\n' "$line"; done; }
paper_is() { [ "$(paper)" == "$1" ]; }
expect_paper() {
  tt_poll paper_is "$1" && return
  echo "FAIL: $2"; diff <(echo "$1") <(paper); TT_FAILED=1
}

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 40
before=$(tmux capture-pane -e -p -t =t:)

tt_keys S-F4
tt_wait_for " Print Preview "
expect_paper "$(expected_lines 1 18)" "the first window of paper differs from kestrova-print --preview"
tt_wait_for " Labels 1-15 of 40"
tt_wait_for "││User A blocks print as Code 128, User B blocks as QR Code (on pages).      │ │"

# The styles: kestrova-print --preview on a terminal of its own (styled), its
# first 18 lines beside the window's 18 rows.
tmux new-session -d -s cli -x 80 -y 90 "'$TT_BUILD/kestrova-print' --preview preview.lbl; sleep 30"
cli_done() { tmux capture-pane -p -t =cli: | grep -q "^Legend:"; }
tt_poll cli_done || { echo "FAIL: the styled preview did not appear"; TT_FAILED=1; }
# The window's paper, light grey on black, is the terminal's own colours in
# the text preview.
window_styles=$(tmux capture-pane -e -p -t =t: | styled 3 18 3 75 | sed -E 's#^(.=.*)/37/#\1/-/#; s#^(.=.*)/40$#\1/-#')
cli_styles=$(tmux capture-pane -e -p -t =cli: | styled 1 18 1 75)
if [ "$window_styles" != "$cli_styles" ]; then
  echo "FAIL: the window's colours are not kestrova-print's"
  diff <(echo "$cli_styles") <(echo "$window_styles"); TT_FAILED=1
fi
# Sanity of the comparison itself: the fixture has six styles, all seen.
[ "$(printf '%s\n' "$cli_styles" | grep '|' | cut -d'|' -f2 | grep -o . | sort -u | wc -l)" = 6 ] ||
  { echo "FAIL: the styled preview shows not six styles:"; echo "$cli_styles"; TT_FAILED=1; }

# PgDn: the next 18 lines; End: the last 18; Home: the first again.
tt_keys PageDown
expect_paper "$(expected_lines 19 36)" "PgDn did not show lines 19-36"
tt_wait_for " Labels 13-27 of 40"
tt_keys End
expect_paper "$(expected_lines 39 56)" "End did not show the last lines"
tt_wait_for " Labels 28-40 of 40"
tt_keys Up
expect_paper "$(expected_lines 38 55)" "Up did not move a line"

# F1 opens on the page that explains the colours; Esc there goes back to it.
tt_keys F1
tt_wait_for "Print Preview"
tt_wait_for "brown    user attribute A"
tt_keys Escape
tt_wait_gone "brown    user attribute A"
expect_paper "$(expected_lines 38 55)" "the window after help"

# Esc puts the screen back exactly, colours and all, and the screen goes on.
tt_keys Escape
tt_wait_gone " Print Preview "
after_is() { [ "$(tmux capture-pane -e -p -t =t:)" == "$before" ]; }
tt_poll after_is || { echo "FAIL: the screen after the preview differs"; diff <(echo "$before") <(tmux capture-pane -e -p -t =t:) | cat -v; TT_FAILED=1; }
tt_keys Escape
tt_wait_gone "Define Labels"
tt_done
