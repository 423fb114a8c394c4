# A storm of random bytes and a 10,000-character paste in the main menu, Define
# Label, Printer Setup and the help window: the program keeps running, still answers keys
# (where it is not still beeping through them), and ends with the terminal
# modes as they were. Bytes that would leave the screen
# (Esc, Enter, Ctrl-K of Ctrl-K D, the main menu's letters) are kept out of each storm, so it stays
# where it was sent.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/survival_lib.sh"

# count random bytes as hex, without those given as a tr set.
random_hex() {
  head -c $(($1 * 2)) /dev/urandom | tr -d "$2" | head -c "$1" | od -An -v -tx1 | tr -s ' \n' '\n' | sed '/^$/d'
}

for screen in ${SV_SCREENS:-menu label setup help}; do
  case $screen in
    menu) keep_out='\033\r\n\013DdEePpIiM' ;;
    *) keep_out='\033\r\n\013' ;;
  esac
  sv_start "$screen"
  # In pieces, so keys arrive while earlier ones are being handled.
  mapfile -t bytes < <(random_hex 3000 "$keep_out")
  for ((i = 0; i < ${#bytes[@]}; i += 200)); do
    tmux send-keys -t =t: -H "${bytes[@]:i:200}"
  done
  head -c 20000 /dev/urandom | tr -dc 'A-Za-z0-9 .,;:+-' | tr -d "$keep_out" | head -c 10000 > "$TT_DIR/paste"
  tmux load-buffer -b paste "$TT_DIR/paste"
  tmux paste-buffer -b paste -t =t:
  sleep 1
  sv_expect_alive "the storm in $screen" || continue
  if [ "$screen" = setup ] || [ "$screen" = label ]; then
    # Each refused byte costs a 100 ms beep, so the form screens are still
    # working through the storm: they leave by SIGTERM instead.
    kill -TERM "$SV_PID"
    sv_expect_end 143 "SIGTERM after the storm in $screen"
  else
    sv_exit_by_keys "$screen" "the storm"
  fi
done
tt_done
