# F4 through a real CUPS queue: with KESTROVA_PRINTER='|lp -d labels -o raw'
# the bytes that reach the printer are exactly the batch tool's, a queue
# that refuses jobs shows lp's own message in the error box, and with
# KESTROVA_STOCK the queue gets the batch tool's PDF, as it does with the
# queue chosen in Print To (print.conf), where a queue that does not exist
# is said in the error box before anything is drawn. The test runs a
# cupsd of its own (its own directories and socket, no network port) with a
# raw queue whose device is a TCP listener of the test's own on 127.0.0.1.
# Without cups, or when that cupsd cannot start, it says so and is skipped.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/label_files.sh"

PATH=$PATH:/usr/sbin:/sbin
skip() { echo "SKIP: cups_print_test: $1"; exit 77; }
for tool in cupsd lp lpadmin lpstat cupsreject cupsaccept python3; do
  command -v "$tool" >/dev/null || skip "no $tool here (cupsd and the lp tools come with Debian's cups and cups-client)"
done

CUPS_DIR=$(mktemp -d)
CUPSD_PID=
LISTENER_PID=
cups_cleanup() {
  [ -n "$CUPSD_PID" ] && kill "$CUPSD_PID" 2>/dev/null
  [ -n "$LISTENER_PID" ] && kill "$LISTENER_PID" 2>/dev/null
  [ -n "$CUPSD_PID" ] && TT_TIMEOUT=5 tt_poll cupsd_gone
  [ -n "$CUPSD_PID" ] && kill -KILL "$CUPSD_PID" 2>/dev/null
  rm -rf "$CUPS_DIR"
  tt_cleanup
}
trap cups_cleanup EXIT
trap 'exit 1' INT TERM HUP
cupsd_gone() { ! kill -0 "$CUPSD_PID" 2>/dev/null; }

# The scheduler runs its backends as the user "lp" when started as root, and
# they read the spooled job, so its directory must be reachable by that user.
chmod 755 "$CUPS_DIR"
mkdir -m 755 "$CUPS_DIR/spool" "$CUPS_DIR/cache" "$CUPS_DIR/state" "$CUPS_DIR/log"
mkdir -m 1777 "$CUPS_DIR/tmp"
export CUPS_SERVER=$CUPS_DIR/cups.sock
cat > "$CUPS_DIR/cupsd.conf" <<EOF
LogLevel info
Listen $CUPS_SERVER
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat > "$CUPS_DIR/cups-files.conf" <<EOF
ServerRoot $CUPS_DIR
RequestRoot $CUPS_DIR/spool
TempDir $CUPS_DIR/tmp
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/state
AccessLog $CUPS_DIR/log/access_log
ErrorLog $CUPS_DIR/log/error_log
PageLog $CUPS_DIR/log/page_log
Printcap $CUPS_DIR/printcap
EOF
chmod 644 "$CUPS_DIR/cupsd.conf" "$CUPS_DIR/cups-files.conf"

# The printer: takes one connection at a time and appends what it gets to a
# file; its port goes to another file once it listens.
cat > "$CUPS_DIR/listener.py" <<'EOF'
import os, socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
with open(sys.argv[2] + ".part", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(sys.argv[2] + ".part", sys.argv[2])
while True:
    connection, _ = server.accept()
    with connection, open(sys.argv[1], "ab") as out:
        while data := connection.recv(65536):
            out.write(data)
            out.flush()
EOF
python3 "$CUPS_DIR/listener.py" "$TT_DIR/received" "$CUPS_DIR/port" >/dev/null 2>&1 &
LISTENER_PID=$!
port_known() { [ -s "$CUPS_DIR/port" ]; }
tt_poll port_known || skip "the test's TCP listener did not start"
PORT=$(cat "$CUPS_DIR/port")

cupsd -f -c "$CUPS_DIR/cupsd.conf" -s "$CUPS_DIR/cups-files.conf" \
  > "$CUPS_DIR/log/cupsd.out" 2>&1 &
CUPSD_PID=$!
# Should the test be killed outright (a ctest time-out), this ends both
# servers once the test is gone.
( while kill -0 $$ 2>/dev/null; do sleep 1; done
  kill "$CUPSD_PID" "$LISTENER_PID" ) >/dev/null 2>&1 &
scheduler_runs() { lpstat -r 2>/dev/null | grep -q "is running"; }
scheduler_runs_or_ended() { scheduler_runs || ! kill -0 "$CUPSD_PID" 2>/dev/null; }
tt_poll scheduler_runs_or_ended
if ! scheduler_runs; then
  cat "$CUPS_DIR/log/cupsd.out" "$CUPS_DIR/log/error_log" 2>/dev/null | tail -5
  skip "the test's own cupsd did not start"
fi
lpadmin -p labels -v "socket://127.0.0.1:$PORT" -E > "$CUPS_DIR/log/lpadmin.out" 2>&1 \
  || { cat "$CUPS_DIR/log/lpadmin.out"; skip "lpadmin could not create the raw queue"; }

cd "$TT_DIR" || exit 1
# 12 labels, 3 across, one line of width 5.
label small.lbl '\014\000\001\003\005\000\000\000\000\000\000\000' 'ABCDE'
"$TT_BUILD/kestrova-print" -o - small.lbl > small.prn || { echo "FAIL: kestrova-print"; exit 1; }

# start: the program printing through lp, on Define Label with small.lbl.
start() {
  tt_start "CUPS_SERVER='$CUPS_SERVER' KESTROVA_PRINTER='|lp -d labels -o raw' '$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  tt_load_label 12
}

# lp only queues the job; the scheduler sends it on afterwards, so the test
# waits for the listener to have the whole job and for the queue to be empty.
received_all() { [ "$(stat -c %s received 2>/dev/null || echo 0)" -ge "$(stat -c %s small.prn)" ]; }
TT_TIMEOUT=30
start
tt_keys F4
tt_wait_for "12 labels sent to |lp -d labels -o raw."
if ! tt_poll received_all; then
  echo "FAIL: the printer got $(stat -c %s received 2>/dev/null || echo 0) of $(stat -c %s small.prn) bytes"
  lpstat -W all -o labels; tail -5 "$CUPS_DIR/log/error_log"; TT_FAILED=1
fi
queue_idle() { [ -z "$(lpstat -o labels 2>/dev/null)" ]; }
tt_poll queue_idle || { echo "FAIL: the job stayed in the queue"; TT_FAILED=1; }
cmp received small.prn || { echo "FAIL: the printer did not get exactly the batch tool's bytes"; TT_FAILED=1; }
tt_wait_gone "12 labels sent to"
tt_wait_for "Define Labels"

# A queue that refuses jobs: lp's message in the box.
cupsreject labels || { echo "FAIL: cupsreject"; TT_FAILED=1; }
tt_keys F4
tt_wait_for " Print command failed.  Press ESC. "
tt_wait_for " Command: |lp -d labels -o raw "
tt_wait_for " Exit status 1. Its last message: "
tt_wait_for ' lp: Destination "labels" is not accepting jobs. '
tt_keys Escape
tt_wait_gone "Print command failed."
tt_wait_for "Define Labels"
cmp -s received small.prn || { echo "FAIL: the refused job reached the printer"; TT_FAILED=1; }

# Pages: with KESTROVA_STOCK, F4 through lp delivers the very PDF that
# kestrova-print makes of the same run (the date fixed by SOURCE_DATE_EPOCH).
export SOURCE_DATE_EPOCH=1700000000
"$TT_BUILD/kestrova-print" --stock letter-30 -o - small.lbl > small.pdf || { echo "FAIL: kestrova-print --stock"; exit 1; }
cupsaccept labels || { echo "FAIL: cupsaccept"; TT_FAILED=1; }
rm -f received
tt_start "CUPS_SERVER='$CUPS_SERVER' KESTROVA_STOCK=letter-30 KESTROVA_PRINTER='|lp -d labels' '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 12
tt_keys F4
tt_wait_for "12 labels sent to |lp -d labels."
received_pdf() { [ "$(stat -c %s received 2>/dev/null || echo 0)" -ge "$(stat -c %s small.pdf)" ]; }
tt_poll received_pdf || { echo "FAIL: the printer got $(stat -c %s received 2>/dev/null || echo 0) of $(stat -c %s small.pdf) PDF bytes"; TT_FAILED=1; }
tt_poll queue_idle || { echo "FAIL: the PDF job stayed in the queue"; TT_FAILED=1; }
cmp received small.pdf || { echo "FAIL: the printer did not get the batch tool's PDF"; TT_FAILED=1; }

# The queue chosen in Print To: lp run as --queue runs it (its words are
# kestrova-print's, see print_queue_test), and the very same PDF reaches the
# printer.
mkdir -p "$XDG_CONFIG_HOME/kestrova"
printf 'output queue labels\nstock letter-30\n' > "$XDG_CONFIG_HOME/kestrova/print.conf"
rm -f received
tt_start "CUPS_SERVER='$CUPS_SERVER' XDG_CONFIG_HOME='$XDG_CONFIG_HOME' '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 12
tt_keys F4
tt_wait_for "12 labels sent to print queue labels."
tt_poll received_pdf || { echo "FAIL: the queue got $(stat -c %s received 2>/dev/null || echo 0) of $(stat -c %s small.pdf) PDF bytes"; TT_FAILED=1; }
tt_poll queue_idle || { echo "FAIL: the queue's job stayed in the queue"; TT_FAILED=1; }
cmp received small.pdf || { echo "FAIL: the queue did not get the batch tool's PDF"; TT_FAILED=1; }
# A queue that does not exist: the error box, and nothing sent.
printf 'output queue nosuch\nstock letter-30\n' > "$XDG_CONFIG_HOME/kestrova/print.conf"
rm -f received
tt_start "CUPS_SERVER='$CUPS_SERVER' XDG_CONFIG_HOME='$XDG_CONFIG_HOME' '$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_load_label 12
tt_keys F4
tt_wait_for "No pages printed."
tt_wait_for " no print queue nosuch "
[ ! -e received ] || { echo "FAIL: something reached the printer"; TT_FAILED=1; }
tt_done
