#!/bin/bash
# Runs every fuzz target of a fuzz build for SECONDS each (default 25):
#   bash fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]
# Each target starts from its checked-in seeds (fuzz/corpus/NAME) and keeps
# what it finds in BUILD_DIR/corpus/NAME, so the checked-in seeds never change.
# A crash leaves its input in BUILD_DIR/crashes/ and fails the run.
set -u
build=$1
seconds=${2:-25}
shift $(( $# >= 2 ? 2 : $# ))
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
mkdir -p "$build/crashes"
status=0
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  mkdir -p "$build/corpus/$name"
  echo "== $target: ${seconds}s"
  # -rss_limit_mb and -timeout make unbounded memory or a hang a finding too.
  if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" \
      "$build/corpus/$name" "$here/corpus/$name" 2>"$build/$name.log"; then
    status=1
    echo "$target FAILED; see $build/$name.log and $build/crashes/"
  fi
  # The last coverage line, then the totals.
  grep -E "cov: " "$build/$name.log" | tail -n 1 | sed 's/^/   /'
  grep -E "stat::(number_of_executed_units|peak_rss_mb)" "$build/$name.log" | sed 's/^/   /'
done
exit $status
