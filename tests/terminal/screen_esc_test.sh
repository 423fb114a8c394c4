# Esc under a real GNU screen session with its default settings (TERM=screen
# and screen-256color): GNU screen holds a lone Esc while mouse reports are on,
# so the program gives the mouse back to it there. Esc leaves Define Label,
# and the key after it is a key of its own (e: Exit), not Alt-E.
source "$(dirname "$0")/lib.sh"
command -v screen >/dev/null || { echo "SKIPPED: GNU screen is not installed (make test installs it)"; exit 77; }

# The sessions live in a socket directory of the test's own; a session the test
# leaves (screen detaches when its tmux goes) is ended with it.
export SCREENDIR=$TT_DIR/screens
mkdir -m 700 "$SCREENDIR"
screen_cleanup() {
  local socket
  for socket in "$SCREENDIR"/*; do [ -e "$socket" ] && screen -S "${socket##*/}" -X quit; done
  tt_cleanup
}
trap screen_cleanup EXIT

for term in screen screen-256color; do
  infocmp "$term" >/dev/null 2>&1 || { echo "SKIPPED: TERM=$term is not in terminfo"; continue; }
  # TMUX unset: screen's own session, not one nested in the test's tmux.
  tt_start "env -u TMUX SCREENRC=/dev/null screen -q -T $term sh -c 'echo TERM=\$TERM > seen; KESTROVA_PRINTER=/dev/null \"$TT_BUILD/kestrova\"; echo \$? > kestrova.rc'"
  tt_wait_for "Version 5.01."
  [ "$(cat "$TT_DIR/seen")" = "TERM=$term" ] || { echo "FAIL: the program saw $(cat "$TT_DIR/seen"), not TERM=$term"; TT_FAILED=1; }
  tt_keys d
  tt_wait_for "Define Labels"
  tt_keys Escape
  tt_wait_for "Version 5.01." || { echo "FAIL: TERM=$term: Esc did not leave Define Label"; continue; }
  tt_keys e
  if ! tt_poll test -f "$TT_DIR/kestrova.rc"; then
    echo "FAIL: TERM=$term: Esc then e did not exit"; tt_screen; TT_FAILED=1; continue
  fi
  [ "$(cat "$TT_DIR/kestrova.rc")" = 0 ] || { echo "FAIL: TERM=$term: exit code $(cat "$TT_DIR/kestrova.rc")"; TT_FAILED=1; }
  rm -f "$TT_DIR/kestrova.rc"
  [ "$TT_FAILED" = 0 ] && echo "TERM=$term ok"
done
tt_done
