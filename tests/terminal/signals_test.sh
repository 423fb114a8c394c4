# SIGTERM and SIGHUP end the program at once with the terminal as it was found;
# SIGINT outside a break-checked read is only a key.
source "$(dirname "$0")/lib.sh"

for sig in TERM HUP; do
  tt_start "'$TT_BUILD/kestrova'"
  tt_wait_for "Version 5.01."
  kill -"$sig" "$(tt_pid)"
  tt_expect_exit $((128 + $(kill -l "$sig")))
  tt_expect_terminal_restored
done

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
kill -INT "$(tt_pid)"
tt_keys E
tt_expect_exit 0
tt_done
