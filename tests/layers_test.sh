#!/bin/bash
# Layers only point down: a module may include its own headers, those of a
# module on its own layer and those of the layers below it; an include that
# runs up a layer fails here, named by file, line and include.
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../src" && pwd)

# The layer of each module of src/, lowest first. pages lays out rows that
# printing fills and the label editor previews, so it sits beside them; the
# full-screen shell and the batch tool are the two tops.
declare -A layer=(
  [platform]=0
  [toolkit]=1
  [settings]=2
  [printing]=3 [label]=3 [help]=3 [setup]=3 [pages]=3
  [shell]=4 [batch]=4
)

failed=0
fail() { echo "FAIL: $*"; failed=1; }

while IFS= read -r file; do
  rel=${file#"$src"/}
  from=${rel%%/*}
  if [ -z "${layer[$from]+set}" ]; then
    fail "$rel: module $from has no layer in tests/layers_test.sh"
    continue
  fi
  while IFS=: read -r line include; do
    include=${include#*\"}
    include=${include%%\"*}
    # A bare name is a header of the including file's own folder.
    case $include in */*) to=${include%%/*} ;; *) continue ;; esac
    if [ -z "${layer[$to]+set}" ]; then
      fail "$rel:$line: #include \"$include\": $to is no module of src/"
    elif [ "${layer[$to]}" -gt "${layer[$from]}" ]; then
      fail "$rel:$line: #include \"$include\": $from (layer ${layer[$from]}) includes $to (layer ${layer[$to]}) above it"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)

[ "$failed" = 0 ] && echo "layers: every include of src/ points down"
exit "$failed"
