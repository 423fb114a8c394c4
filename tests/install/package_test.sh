# Installing: `make install DESTDIR=...` puts the programs, man pages, README
# and completion in place and `make uninstall` takes them away again; `make
# deb` builds the Debian package away from the source tree, lintian finds no
# error or warning in it, and its unpacked programs run and print. The
# package holds the same files as `make install` (plus the copyright and
# changelog every package has, its pages compressed).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
. "$source_dir/tests/terminal/label_files.sh"

# files DIR: the files and links under DIR, relative to it, sorted.
files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }

expected='usr/bin/kestrova
usr/bin/kestrova-print
usr/share/bash-completion/completions/kestrova-print
usr/share/doc/kestrova/README.md
usr/share/man/man1/kestrova-print.1
usr/share/man/man1/kestrova.1'

make -s -C "$source_dir" install BUILD="$build" PREFIX=/usr DESTDIR="$work/root" JOBS=1 > "$work/install.log" 2>&1 ||
  { fail "make install"; tail -n 20 "$work/install.log"; }
installed=$(files "$work/root")
[ "$installed" = "$expected" ] || { fail "make install put other files"; diff <(echo "$expected") <(echo "$installed"); }
"$work/root/usr/bin/kestrova-print" --version | grep -q "^kestrova-print (Kestrova) " || fail "installed kestrova-print --version"
make -s -C "$source_dir" uninstall BUILD="$build" DESTDIR="$work/root" > "$work/uninstall.log" 2>&1 || { fail "make uninstall"; cat "$work/uninstall.log"; }
[ -z "$(files "$work/root")" ] || { fail "make uninstall left files"; files "$work/root"; }
[ ! -e "$work/root/usr/share/doc/kestrova" ] || fail "make uninstall left the documentation directory"

for tool in dpkg-buildpackage dh lintian dpkg-deb; do
  command -v "$tool" > /dev/null && continue
  echo "SKIP: no Debian package test: $tool is missing (Debian packages debhelper, dpkg-dev, lintian)"
  exit $((failed ? 1 : 77))
done

# One package build at a time, on one core: the machine's other work goes on.
make -C "$source_dir" deb DEB_BUILD="$work/deb" JOBS=1 > "$work/deb.log" 2>&1 ||
  { fail "make deb"; tail -n 30 "$work/deb.log"; exit 1; }
for left in debian/kestrova debian/.debhelper debian/files obj-*; do
  [ ! -e "$source_dir/$left" ] || fail "make deb left $left in the source tree"
done
deb=$(ls "$work"/deb/kestrova_*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || { fail "no kestrova_*.deb"; ls "$work/deb"; exit 1; }

lintian "$deb" > "$work/lintian.txt" 2>&1
if grep -qE '^(E|W): ' "$work/lintian.txt"; then
  fail "lintian has errors or warnings"
  cat "$work/lintian.txt"
fi

dpkg -x "$deb" "$work/unpacked"
packaged=$(files "$work/unpacked" | sed 's/\.gz$//' |
  grep -vxE 'usr/share/doc/kestrova/(copyright|changelog)')
[ "$packaged" = "$expected" ] || { fail "the package holds other files"; diff <(echo "$expected") <(echo "$packaged"); }

bin=$work/unpacked/usr/bin
"$bin/kestrova-print" --version | grep -q "^kestrova-print (Kestrova) " || fail "unpacked kestrova-print --version"
"$bin/kestrova" --version | grep -q "^kestrova (Kestrova) " || fail "unpacked kestrova --version"
cd "$work" || exit 1
label lot.lbl '\002\000\001\001\007\000\000\375\007\000\000\000' 'Lot \016'
"$bin/kestrova-print" -o - lot.lbl > lot.prn || fail "unpacked kestrova-print -o -"
# The bytes of the build the tests run, which the other tests check byte for byte.
"$build/kestrova-print" -o - lot.lbl | cmp -s - lot.prn && grep -q "^Lot 008" lot.prn ||
  { fail "unpacked kestrova-print printed other bytes"; xxd lot.prn; }
exit $failed
