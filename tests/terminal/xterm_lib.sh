# Helpers for terminal tests in a real terminal (Debian's xterm, rxvt-unicode
# or st, default settings) on a private Xvfb display, keys typed with xdotool.
# The program runs under script(1), which passes the bytes through unchanged and
# logs both ways: what the terminal sent ($XT_DIR/in.log) and what the program
# drew ($XT_DIR/out.log).
# Usage: source xterm_lib.sh BUILD; xt_start "command"; xt_wait_output TEXT;
# xt_keys KEY...; xt_type TEXT; xt_expect_exit CODE; xt_done.
# XT_EMULATOR (xterm, urxvt or stterm) chooses the terminal; xt_stop closes it,
# so that the next xt_start can open another on the same display.
# Without the terminal, Xvfb or xdotool the test says so and exits 77 (skipped).
set -u
XT_BUILD=$(cd "${1:?build directory}" && pwd)
XT_DIR=$(mktemp -d)
XT_FAILED=0
XT_XVFB=
XT_XTERM=
XT_EMULATOR=${XT_EMULATOR:-xterm}
# The xterm's locale and further options (xterm only): UTF-8 unless a test says.
XT_LANG=${XT_LANG:-C.UTF-8}
XT_OPTIONS=${XT_OPTIONS:-}
# The terminal's size in cells, columns x rows, and resources for it (xterm only).
XT_SIZE=${XT_SIZE:-80x25}
XT_RESOURCES=${XT_RESOURCES:-}

xt_cleanup() {
  # Only what this test started, by process id.
  [ -n "$XT_XTERM" ] && kill "$XT_XTERM" 2>/dev/null
  [ -n "$XT_XVFB" ] && kill "$XT_XVFB" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$XT_DIR"
}
trap xt_cleanup EXIT

xt_fail() { echo "FAIL: $*"; XT_FAILED=1; }

# Polls until the command succeeds, up to $1 tenths of a second.
xt_poll() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# True when the tools for a test in the chosen terminal are there.
xt_have_tools() {
  local tool
  for tool in "$XT_EMULATOR" Xvfb xdotool script; do command -v "$tool" >/dev/null || return 1; done
}

# Starts Xvfb on a display number of its own, once.
xt_display() {
  [ -n "$XT_XVFB" ] && return 0
  # -displayfd: the server takes the first free display number and reports it.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$XT_DIR/display" 2>"$XT_DIR/xvfb.log" &
  XT_XVFB=$!
  if ! xt_poll 100 test -s "$XT_DIR/display"; then
    echo "FAIL: Xvfb did not start"; cat "$XT_DIR/xvfb.log"; exit 1
  fi
  export DISPLAY=":$(cat "$XT_DIR/display")"
}

# Starts the command in an 80 x 25 (XT_SIZE) terminal on the display, run from $XT_DIR;
# its exit code lands in $XT_DIR/rc. Whatever the command line given after the
# program ($2) does runs in the same terminal after it.
xt_start() {
  local command=$1 after=${2:-true} tool
  for tool in "$XT_EMULATOR" Xvfb xdotool script; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed (make test installs xterm, rxvt-unicode, stterm, xvfb and xdotool)"
      exit 77
    fi
  done
  xt_display
  local title="kestrova-test-$$-$RANDOM"
  local inner="cd '$XT_DIR' && script -q -e -f --log-in in.log --log-out out.log \
      -c \"$command\"; echo \$? > rc.tmp; mv rc.tmp rc; $after"
  # No resource files of the user's: the terminal's own defaults. Each sets
  # TERM itself (xterm, rxvt-unicode-256color, st-256color). What a terminal
  # says on its standard error (st names every control it does not know) is
  # kept in terminal.log.
  printf '%s\n' "$XT_RESOURCES" > "$XT_DIR/resources"
  case $XT_EMULATOR in
    xterm) XENVIRONMENT="$XT_DIR/resources" LANG=$XT_LANG LC_ALL=$XT_LANG TERM=xterm \
             xterm $XT_OPTIONS -geometry "$XT_SIZE" -title "$title" -e sh -c "$inner" 2>>"$XT_DIR/terminal.log" & ;;
    urxvt) XENVIRONMENT="$XT_DIR/resources" HOME="$XT_DIR" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
             urxvt -geometry "$XT_SIZE" -title "$title" -e sh -c "$inner" 2>>"$XT_DIR/terminal.log" & ;;
    stterm) LANG=C.UTF-8 LC_ALL=C.UTF-8 stterm -g "$XT_SIZE" -t "$title" -e sh -c "$inner" 2>>"$XT_DIR/terminal.log" & ;;
    *) echo "FAIL: unknown terminal $XT_EMULATOR"; exit 1 ;;
  esac
  XT_XTERM=$!
  XT_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -1)
  if [ -z "$XT_WINDOW" ]; then echo "FAIL: no $XT_EMULATOR window"; exit 1; fi
  if ! xt_poll 100 test -f "$XT_DIR/out.log"; then echo "FAIL: the program did not start"; exit 1; fi
  xdotool windowfocus --sync "$XT_WINDOW"
}

# What the program sent to the xterm, byte for byte (script's log lines cut off).
xt_output() {
  perl -0777 -ne 's/\A[^\n]*\n//; s/\nScript done on [^\n]*\n?\z//; print' "$XT_DIR/out.log" 2>/dev/null
}

# Waits until the program has drawn the text (found in its output), up to 10 s.
xt_drew() { xt_output | LC_ALL=C grep -qF -- "$1"; }
xt_wait_output() { xt_poll 100 xt_drew "$1" || xt_fail "the program never drew: $1"; }

# Keys by xdotool name (e, alt+u, F3, Escape), typed text.
xt_keys() { xdotool key --delay 100 "$@"; }
xt_type() { xdotool type --delay 100 "$1"; }

# True when the file (in $XT_DIR) holds the bytes, compared byte for byte.
xt_has_bytes() { LC_ALL=C grep -qF -- "$1" "$XT_DIR/$2" 2>/dev/null; }

# Waits for the program to end and checks its exit code.
xt_expect_exit() {
  if ! xt_poll 100 test -f "$XT_DIR/rc"; then xt_fail "the program did not end"; return 1; fi
  local rc; rc=$(cat "$XT_DIR/rc")
  [ "$rc" = "$1" ] || xt_fail "exit code $rc, expected $1"
}

# Waits for the terminal to close.
xt_closed() { ! kill -0 "$XT_XTERM" 2>/dev/null; }
xt_expect_closed() { xt_poll 100 xt_closed || xt_fail "the $XT_EMULATOR did not close"; }

# Closes the terminal (when still open) and clears its logs for the next one.
xt_stop() {
  [ -n "$XT_XTERM" ] && kill "$XT_XTERM" 2>/dev/null
  [ -n "$XT_XTERM" ] && wait "$XT_XTERM" 2>/dev/null
  XT_XTERM=
  rm -f "$XT_DIR"/in.log "$XT_DIR"/out.log "$XT_DIR"/rc "$XT_DIR"/rc.tmp
}

xt_done() {
  if [ "$XT_FAILED" != 0 ]; then
    echo "--- what the $XT_EMULATOR sent:"; od -An -c "$XT_DIR/in.log" 2>/dev/null | head -20
    echo "terminal test failed"; exit 1
  fi
  echo "ok"
  exit 0
}
