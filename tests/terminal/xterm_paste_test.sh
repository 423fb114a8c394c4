# A paste in a real xterm with its default settings: the text is put in the
# PRIMARY selection with xclip and pasted with Shift-Insert into the label
# text. The xterm brackets it (it was asked to), and the program places it as
# text: six lines fill the label, the seventh is left out and counted, and
# nothing of it reaches the form (the number 4711 is never drawn).
source "$(dirname "$0")/xterm_lib.sh"
command -v xclip >/dev/null || { echo "SKIPPED: xclip is not installed (make test installs it)"; exit 77; }

xclip_pid=
stop_xclip() { [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null; xclip_pid=; }
trap 'stop_xclip; xt_cleanup' EXIT

xt_start "env KESTROVA_PRINTER=/dev/null '$XT_BUILD/kestrova'"
xt_wait_output "Version 5.01."
printf 'Mrs Ada Example\nFlat 4\nLong Road\nKestrel Lane 9\nSouthtown\nUnited Kingdom\n4711' > "$XT_DIR/paste"
# -quiet keeps xclip in the foreground, serving the selection until it is stopped.
xclip -quiet -selection primary -i "$XT_DIR/paste" >/dev/null 2>&1 &
xclip_pid=$!
xt_keys d
xt_wait_output "Define Labels"
xt_keys Prior
xt_keys shift+Insert
xt_poll 100 xt_has_bytes $'\e[200~Mrs Ada Example' in.log || xt_fail "the xterm did not bracket the paste"
xt_wait_output "United Kingdom"
xt_wait_output "4 pasted characters were left out"
xt_drew "4711" && xt_fail "the paste's last line reached the form"
stop_xclip
xt_keys Escape
xt_keys e
xt_keys l
xt_expect_exit 0
xt_done
