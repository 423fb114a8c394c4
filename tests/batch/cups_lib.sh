# A cupsd of the test's own for the print queue tests: its own directories
# under $work/cups, on a free port of the loopback interface (the listing of
# a queue's options, lpoptions -l, needs the server on a network address),
# file devices allowed, stopped when the test ends however it ends. Sourced
# after tool_lib.sh, with skip defined; start_cupsd skips the test when
# cupsd, lp, lpadmin, lpstat or python3 are missing or cupsd does not start.
PATH=$PATH:/usr/sbin:/sbin
CUPS_DIR=$work/cups
CUPSD_PID=
stop_cupsd() {
  [ -n "$CUPSD_PID" ] || return 0
  kill "$CUPSD_PID" 2> /dev/null
  for _ in $(seq 1 100); do kill -0 "$CUPSD_PID" 2> /dev/null || break; sleep 0.05; done
  kill -KILL "$CUPSD_PID" 2> /dev/null
  CUPSD_PID=
}
# wait_for SECONDS COMMAND...: polls COMMAND until it holds, at most SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; sleep 0.1; done
}
# A free port of the loopback interface.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

start_cupsd() {
  local tool
  for tool in cupsd lp lpadmin lpstat python3; do
    command -v "$tool" > /dev/null || skip "no $tool here (Debian's cups, cups-client, python3)"
  done
  trap 'stop_cupsd; rm -rf "$work"' EXIT
  trap 'exit 1' INT TERM HUP
  # The scheduler runs filters as the user "lp" when started as root, and they
  # read the spooled job: its directories must be reachable by that user.
  chmod 755 "$work"
  mkdir -m 755 "$CUPS_DIR" "$CUPS_DIR/spool" "$CUPS_DIR/cache" "$CUPS_DIR/state" "$CUPS_DIR/log"
  mkdir -m 1777 "$CUPS_DIR/tmp" "$CUPS_DIR/out"
  local port
  port=$(free_port)
  export CUPS_SERVER=127.0.0.1:$port HOME=$work
  printf '%s\n' "LogLevel info" "Listen $CUPS_SERVER" "Browsing No" "BrowseLocalProtocols none" \
    "WebInterface No" "DefaultAuthType None" \
    "<Location />" "  Order allow,deny" "  Allow all" "</Location>" \
    "<Location /admin>" "  Order allow,deny" "  Allow all" "</Location>" \
    "<Policy default>" "  <Limit All>" "    Order deny,allow" "  </Limit>" "</Policy>" > "$CUPS_DIR/cupsd.conf"
  printf '%s\n' "ServerRoot $CUPS_DIR" "RequestRoot $CUPS_DIR/spool" "TempDir $CUPS_DIR/tmp" \
    "CacheDir $CUPS_DIR/cache" "StateDir $CUPS_DIR/state" "AccessLog $CUPS_DIR/log/access_log" \
    "ErrorLog $CUPS_DIR/log/error_log" "PageLog $CUPS_DIR/log/page_log" "Printcap $CUPS_DIR/printcap" \
    "FileDevice Yes" > "$CUPS_DIR/cups-files.conf"
  chmod 644 "$CUPS_DIR/cupsd.conf" "$CUPS_DIR/cups-files.conf"
  cupsd -f -c "$CUPS_DIR/cupsd.conf" -s "$CUPS_DIR/cups-files.conf" > "$CUPS_DIR/log/cupsd.out" 2>&1 &
  CUPSD_PID=$!
  # Should the test be killed outright (a ctest time-out), cupsd goes once it is gone.
  local test_pid=$$
  ( while kill -0 "$test_pid" 2> /dev/null; do sleep 1; done; kill "$CUPSD_PID" ) > /dev/null 2>&1 &
  wait_for 30 cupsd_runs_or_ended
  cupsd_runs || { tail -5 "$CUPS_DIR/log/error_log" 2> /dev/null; skip "the test's own cupsd did not start"; }
}
cupsd_runs() { lpstat -r 2> /dev/null | grep -q "is running"; }
cupsd_runs_or_ended() { cupsd_runs || ! kill -0 "$CUPSD_PID" 2> /dev/null; }
# Whether QUEUE has no job left to do.
queue_done() { [ -z "$(lpstat -W not-completed -o "$1" 2> /dev/null)" ]; }
