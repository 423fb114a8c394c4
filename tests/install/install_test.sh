# `make install` on a machine without the test tools: in a fresh build
# directory, with GoogleTest hidden from CMake, a configure that fails leaves
# no cache behind and the next try works; the programs build without the
# tests and install into a staging directory; `make uninstall` takes away the
# files and the directories the install made (not one that was there before)
# and, run again, says nothing of files already gone.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

. "$here/installed_files.sh"

fresh=$work/build
hidden="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DKESTROVA_GTEST_SOURCE=$work/no-googletest"
install() {
  make -s -C "$source_dir" install BUILD="$fresh" PREFIX=/usr DESTDIR="$work/root" JOBS=1 CMAKE_ARGS="$*"
}

# A configure that fails (the fuzz targets need clang) leaves no cache.
install "$hidden" -DCMAKE_CXX_COMPILER=g++ -DKESTROVA_FUZZ=ON > "$work/failed.log" 2>&1 &&
  fail "a configure with KESTROVA_FUZZ under g++ succeeded"
[ ! -e "$fresh/CMakeCache.txt" ] || fail "the failed configure left $fresh/CMakeCache.txt"

mkdir -p "$work/root/usr/share/doc/other"
install "$hidden" > "$work/install.log" 2>&1 || { fail "make install without GoogleTest"; tail -n 30 "$work/install.log"; }
grep -q "GoogleTest not found" "$work/install.log" || fail "CMake did not say the tests are not built"
! grep -q kestrova_tests "$fresh/Makefile" 2> /dev/null || fail "the fresh build has a test target"
installed=$(files "$work/root")
[ "$installed" = "$expected" ] || { fail "make install put other files"; diff <(echo "$expected") <(echo "$installed"); }
"$work/root/usr/bin/kestrova-print" --version | grep -q "^kestrova-print (Kestrova) " || fail "installed kestrova-print --version"
"$work/root/usr/bin/kestrova" --version | grep -q "^kestrova (Kestrova) " || fail "installed kestrova --version"

make -s -C "$source_dir" uninstall BUILD="$fresh" DESTDIR="$work/root" > "$work/uninstall.log" 2>&1 || { fail "make uninstall"; cat "$work/uninstall.log"; }
left=$(cd "$work/root" && find . -mindepth 1 | LC_ALL=C sort | paste -sd ' ')
[ "$left" = "./usr ./usr/share ./usr/share/doc ./usr/share/doc/other" ] ||
  fail "make uninstall left '$left', not the directories that were there before"
grep -q "Removed $work/root/usr/bin/kestrova$" "$work/uninstall.log" || { fail "make uninstall did not say what it removed"; cat "$work/uninstall.log"; }
out=$(make -s -C "$source_dir" uninstall BUILD="$fresh" DESTDIR="$work/root" 2>&1) || fail "make uninstall again"
[ -z "$out" ] || { fail "make uninstall of files already gone said something"; echo "$out"; }
exit $failed
