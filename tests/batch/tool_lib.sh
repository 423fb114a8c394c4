# Set-up the kestrova-print tests share: the build directory is $1, the tool
# $bin, the test's own folder $here; they run in a temporary directory $work,
# removed on exit; fail notes a failure for the final exit $failed; the
# label-file helpers are loaded.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
bin=$build/kestrova-print
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../terminal/label_files.sh"
