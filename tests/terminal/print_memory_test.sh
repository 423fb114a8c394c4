# Short of memory (an address-space limit put on the running program with
# prlimit), the work goes on: F4 on the largest label says "Not enough memory
# to print." in the error box (Shift-F4 "Not enough memory to preview."), and F2 over a list the picker cannot build says
# it has no memory for it, where both used to end the program with "internal
# error" and lose the label. The program still ends normally afterwards.
source "$(dirname "$0")/lib.sh"
command -v prlimit >/dev/null || { echo "SKIP: prlimit is missing"; exit 77; }

cd "$TT_DIR" || exit 1
zeros() { head -c "$1" /dev/zero; }
# The largest row the form allows: 8 labels across of 13 lines of 70 cells,
# each line a sequence number and attributes switching at every cell, margin
# 99, codes of 10 bytes.
{
  printf '\017\047\015\010\106\143\143\366\001\000\000\000'
  for n in $(seq 1 13); do printf '\106\016'; printf 'x%.0s' $(seq 1 69); done
  zeros 71
  for n in $(seq 1 490); do printf '\177\200'; done
} > BIG.LBL
for n in $(seq 1 15); do printf '\012\033ABCDEFGHI'; done > DEFAULT.PRN
# 500 names as long as names go: more list than the limit leaves room for.
for n in $(seq 1 500); do : > "$(printf 'label-%0240d.lbl' "$n")"; done
export KESTROVA_PRINTER=/dev/null

# Lets the program have its address space now and $1 KB more (or no limit).
limit() {
  local pid vm; pid=$(tt_pid)
  if [ "$1" = none ]; then prlimit --pid "$pid" --as=unlimited:; return; fi
  vm=$(awk '/^VmSize/ {print $2}' "/proc/$pid/status")
  prlimit --pid "$pid" --as=$(((vm + $1) * 1024)):
}

tt_start "'$TT_BUILD/kestrova'"
tt_wait_for "Version 5.01."
tt_keys d
tt_wait_for "Define Labels"

limit 64
tt_keys F2
tt_wait_for "Not enough memory to list the files."
tt_keys Escape
tt_wait_gone "Not enough memory"

limit none
tt_keys F2
tt_wait_for "label-0000"
tt_keys Enter   # BIG.LBL, the first name
tt_wait_for "Number of labels     : 9999"

limit 64
tt_keys F4
tt_wait_for "Not enough memory to print."
tt_keys Escape
tt_wait_gone "Not enough memory"
tt_wait_for "Number of labels     : 9999"

# The preview builds the rows in view: short of memory for them, it says so.
tt_keys S-F4
tt_wait_for "Not enough memory to preview."
tt_keys Escape
tt_wait_gone "Not enough memory"
tt_wait_for "Number of labels     : 9999"

limit none
tt_keys Escape
tt_wait_for "Use ↑↓ keys to select item."
tt_keys E
tt_expect_exit 0
tt_expect_terminal_restored
tt_done
