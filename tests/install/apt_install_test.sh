# What `make` does on a machine that lacks the compiler, CMake or a library:
# it names everything missing at once and installs it in one go, as root or
# through sudo -n; where it can do neither, it says why and the command to
# run, and does nothing else. The machine is left alone: PATH holds only
# stubs (id, sudo, apt-get, env) that say who the user is and log what they
# were asked, so cmake and c++ look missing, and LIBRARY_PACKAGES names one
# library file that is there and one that is not.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
make_bin=$(command -v make)
present=$source_dir/Makefile

# stubs DIR UID SUDO: a PATH of its own. SUDO is "none" (no sudo), "password"
# (sudo -n refuses) or "yes"; apt-get logs its arguments to $work/apt.log.
stubs() {
  local dir=$1 uid=$2 sudo=$3
  mkdir -p "$dir"
  printf '#!/bin/sh\necho %s\n' "$uid" > "$dir/id"
  # apt-get logs its command and packages, not its options.
  printf '#!/bin/sh\nwords=\nwhile [ $# -gt 0 ]; do case $1 in -o) shift ;; -*) ;; *) words="$words $1" ;; esac; shift; done\necho "apt-get$words" >> "%s/apt.log"\n' "$work" > "$dir/apt-get"
  printf '#!/bin/sh\nwhile [ "${1#*=}" != "$1" ]; do shift; done\nexec "$@"\n' > "$dir/env"
  case $sudo in
    yes) printf '#!/bin/sh\n[ "$1" = -n ] && shift\n[ "$1" = true ] && exit 0\necho "sudo $1" >> "%s/apt.log"\nexec "$@"\n' "$work" > "$dir/sudo" ;;
    password) printf '#!/bin/sh\necho "sudo: a password is required" >&2\nexit 1\n' > "$dir/sudo" ;;
  esac
  chmod +x "$dir"/*
}

# One row per machine: who runs make, its sudo, the exit status make gives,
# and what its output and the apt-get log must hold.
while IFS='|' read -r name uid sudo status said log; do
  dir=$work/$name
  rm -f "$work/apt.log"
  stubs "$dir" "$uid" "$sudo"
  out=$(PATH=$dir "$make_bin" -s -C "$source_dir" libraries \
          LIBRARY_PACKAGES="$present:libpresent-dev /nonexistent/csv.h:libcsv-dev" 2>&1)
  got=$?
  [ "$got" = "$status" ] || fail "$name: make libraries exited $got, not $status: $out"
  case $out in *"$said"*) ;; *) fail "$name: make said '$out', not '$said'" ;; esac
  logged=$(paste -sd ';' "$work/apt.log" 2>/dev/null)
  case $logged in $log) ;; *) fail "$name: apt-get was asked '$logged', not '$log'" ;; esac
  case $out$logged in *libpresent-dev*) fail "$name: a package already there was named" ;; esac
done <<'EOF'
root|0|none|0|Installing build-essential cmake libcsv-dev|apt-get install build-essential cmake libcsv-dev
sudo|1000|yes|0|Installing build-essential cmake libcsv-dev|sudo env;apt-get install build-essential cmake libcsv-dev
password|1000|password|2|error: could not install build-essential cmake libcsv-dev (not root, and sudo asks for a password). Run: sudo apt-get install build-essential cmake libcsv-dev|
nosudo|1000|none|2|error: could not install build-essential cmake libcsv-dev (not root, and sudo is not installed). Run: as root: apt-get install build-essential cmake libcsv-dev|
EOF

# With the tools there (stand-ins for cmake and c++) and the libraries too,
# nothing is installed and nothing said.
dir=$work/complete
stubs "$dir" 1000 none
printf '#!/bin/sh\n' > "$dir/cmake"
cp "$dir/cmake" "$dir/c++"
chmod +x "$dir/cmake" "$dir/c++"
rm -f "$work/apt.log"
out=$(PATH=$dir "$make_bin" -s -C "$source_dir" libraries LIBRARY_PACKAGES="$present:libpresent-dev" 2>&1) ||
  fail "make libraries with everything there failed: $out"
[ -z "$out" ] && [ ! -e "$work/apt.log" ] || fail "make libraries with everything there said '$out' or ran apt-get"

# `make run` stops before any build when it cannot install: no build directory.
dir=$work/password
out=$(PATH=$dir "$make_bin" -s -C "$source_dir" run BUILD="$work/run-build" 2>&1)
[ $? != 0 ] && [ ! -e "$work/run-build" ] || fail "make run went on past the missing tools: $out"
case $out in *"Run: sudo apt-get install build-essential cmake"*) ;; *) fail "make run said '$out'" ;; esac
exit $failed
