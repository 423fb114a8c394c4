# The Debian package, built both ways: `make deb` (away from the source
# tree, which it leaves clean) and `dpkg-buildpackage -us -uc -b` in a clean
# copy of the tree, as a maintainer or a build daemon runs it. lintian finds
# no error or warning in either; each holds the files `make install` puts in
# place (plus the copyright and changelog every package has, its pages
# compressed), under /usr; its unpacked programs run and print.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
. "$source_dir/tests/terminal/label_files.sh"
. "$here/installed_files.sh"

for tool in dpkg-buildpackage dh lintian dpkg-deb; do
  command -v "$tool" > /dev/null && continue
  echo "SKIP: no Debian package test: $tool is missing (Debian packages debhelper, dpkg-dev, lintian)"
  exit 77
done

cd "$work" || exit 1
label lot.lbl '\002\000\001\001\007\000\000\375\007\000\000\000' 'Lot \016'

# check_package HOW DEB: lintian, the files, and the programs of the package.
check_package() {
  local how=$1 deb=$2 unpacked=$work/unpacked-$1
  lintian "$deb" > "$work/lintian-$how.txt" 2>&1
  if grep -qE '^(E|W): ' "$work/lintian-$how.txt"; then
    fail "lintian has errors or warnings on the package of $how"
    cat "$work/lintian-$how.txt"
  fi
  # What pages need comes with the package; the completions' loader is recommended.
  dpkg-deb -f "$deb" Depends | grep -q "fonts-dejavu-extra" || fail "$how: the package does not depend on fonts-dejavu-extra"
  dpkg-deb -f "$deb" Recommends | grep -qx "bash-completion" || fail "$how: the package does not recommend bash-completion"
  dpkg-deb -f "$deb" Description | grep -q "pages" || fail "$how: the package's description says nothing of pages"
  dpkg -x "$deb" "$unpacked"
  local packaged
  packaged=$(files "$unpacked" | sed 's/\.gz$//' |
    grep -vxE 'usr/share/doc/kestrova/(copyright|changelog)')
  [ "$packaged" = "$expected" ] ||
    { fail "the package of $how holds other files"; diff <(echo "$expected") <(echo "$packaged"); }
  local bin=$unpacked/usr/bin
  "$bin/kestrova-print" --version | grep -q "^kestrova-print (Kestrova) " || fail "$how: unpacked kestrova-print --version"
  "$bin/kestrova" --version | grep -q "^kestrova (Kestrova) " || fail "$how: unpacked kestrova --version"
  "$bin/kestrova-print" -o - lot.lbl > "lot-$how.prn" || fail "$how: unpacked kestrova-print -o -"
  # The bytes of the build the tests run, which the other tests check byte for byte.
  "$build/kestrova-print" -o - lot.lbl | cmp -s - "lot-$how.prn" && grep -q "^Lot 008" "lot-$how.prn" ||
    { fail "$how: unpacked kestrova-print printed other bytes"; xxd "lot-$how.prn"; }
}

# One package build at a time, on one core: the machine's other work goes on.
make -C "$source_dir" deb DEB_BUILD="$work/deb" JOBS=1 > "$work/deb.log" 2>&1 ||
  { fail "make deb"; tail -n 30 "$work/deb.log"; exit 1; }
for left in debian/kestrova debian/.debhelper debian/files obj-*; do
  [ ! -e "$source_dir/$left" ] || fail "make deb left $left in the source tree"
done
deb=$(ls "$work"/deb/kestrova_*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || { fail "no kestrova_*.deb from make deb"; ls "$work/deb"; exit 1; }
check_package make-deb "$deb"

# A clean copy of the tree (no build directories, no .git), built as it is.
mkdir -p "$work/tree/kestrova"
tar -C "$source_dir" --exclude=./.git --exclude='./build*' --exclude="./${build##*/}" -cf - . |
  tar -C "$work/tree/kestrova" -xf -
(cd "$work/tree/kestrova" && DEB_BUILD_OPTIONS="nocheck parallel=1" dpkg-buildpackage -us -uc -b) \
  > "$work/dpkg.log" 2>&1 || { fail "dpkg-buildpackage in the source tree"; tail -n 30 "$work/dpkg.log"; exit 1; }
deb=$(ls "$work"/tree/kestrova_*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || { fail "no kestrova_*.deb from dpkg-buildpackage"; ls "$work/tree"; exit 1; }
check_package dpkg-buildpackage "$deb"
exit $failed
