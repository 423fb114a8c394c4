# The README's examples run as written, in a copy of the source tree's
# examples/ and docs/: every kestrova-print command of its code blocks (each
# line of a plain block, each `sh` block as a whole script), with printing
# going into a file. The example labels are what --from-text makes of their
# text forms, and the stock example's fault is reported as the README quotes it.
source "$(dirname "$0")/tool_lib.sh"
source_dir=$(cd "$here/../.." && pwd)
readme=$source_dir/README.md
mkdir -p tree/bin config
cp -R "$source_dir/examples" "$source_dir/docs" tree/
ln -s "$bin" tree/bin/kestrova-print
command -v less > /dev/null || ln -s "$(command -v cat)" tree/bin/less
cd tree || exit 1
export PATH=$work/tree/bin:$PATH KESTROVA_PRINTER=$work/tree/printer.out XDG_CONFIG_HOME=$work/config
export SOURCE_DATE_EPOCH=1700000000

# The example labels are their text forms made into label files.
for text in examples/*.txt; do
  label=examples/$(basename "$text" .txt | tr a-z A-Z).LBL
  "$bin" --from-text "$text" -o made.lbl || fail "$text is refused"
  cmp -s made.lbl "$label" || fail "$label is not what --from-text makes of $text"
done

# blocks: each code block of the README as one record, its lines joined by
# \001, headed by its language ("-" for none).
blocks() {
  awk '/^```/ { if (open) { print lang "\t" body; open = 0 } else { open = 1; lang = substr($0, 4); if (lang == "") lang = "-"; body = "" } next }
       open { body = body (body == "" ? "" : "\001") $0 }' "$readme"
}
ran=0
while IFS=$'\t' read -r lang body; do
  commands=()
  if [ "$lang" = sh ]; then
    case $body in *kestrova-print*) commands=("${body//$'\001'/$'\n'}") ;; esac
  else
    while IFS= read -r line; do
      case $line in *" ["*) continue ;; "kestrova-print "* | *"| kestrova-print "*) commands+=("$line") ;; esac
    done <<< "${body//$'\001'/$'\n'}"
  fi
  for command in "${commands[@]}"; do
    ran=$((ran + 1))
    timeout 120 bash -c "$command" < /dev/null > out.txt 2> err.txt ||
      { fail "the README's example failed: $command"; cat err.txt; }
  done
done < <(blocks)
[ "$ran" -ge 15 ] || fail "only $ran of the README's example commands were found"
[ -s printer.out ] || fail "the examples printed nothing"
for file in label.pdf sheet.pdf label.png docs/sample-label.png docs/asset-tag.png lot.txt LOT.LBL lot501.lbl; do
  [ -s "$file" ] || fail "the README's examples made no $file"
done
# The codes picture is the one committed (its size) and scans as the README
# says: both codes read back.
[ "$(head -c 24 docs/asset-tag.png | od -An -tu1)" = "$(head -c 24 "$source_dir/docs/asset-tag.png" | od -An -tu1)" ] ||
  fail "docs/asset-tag.png is not the size the README's command draws"
if command -v zbarimg > /dev/null; then
  codes=$(zbarimg -q docs/asset-tag.png 2> /dev/null | sort | tr '\n' ' ')
  [ "$codes" = "CODE-128:AT-1042 QR-Code:ORG-IT Room 12 " ] || fail "the README's asset tag reads back as: $codes"
fi

# The stock of one's own, as the README gives it, is a stock; with a fault in
# its grid line the error is the one the README quotes.
stock=$(awk '/^```/ { open = !open; next } open && /^# Business cards/ { found = 1 } open && found { print } !open && found { exit }' "$readme")
mkdir -p "$XDG_CONFIG_HOME/kestrova/stocks"
printf '%s\n' "$stock" > "$XDG_CONFIG_HOME/kestrova/stocks/cards.stock"
"$bin" --stock cards -o cards.pdf examples/ADDRESS.LBL 2> err.txt || { fail "the README's stock is refused"; cat err.txt; }
printf '%s\n' "$stock" | sed 's/^grid .*/grid 2/' > "$XDG_CONFIG_HOME/kestrova/stocks/cards.stock"
quoted=$(tr '\n' ' ' < "$readme" | grep -o '("cards\.stock: line [0-9]*: [^"]*"' | sed 's/^("//; s/"$//')
[ -n "$quoted" ] || fail "the README quotes no error of cards.stock"
"$bin" --stock cards -o cards.pdf examples/ADDRESS.LBL 2> err.txt && fail "a stock with a bad grid line is taken"
grep -qF "$quoted" err.txt || { fail "the bad stock's error is not the README's '$quoted'"; cat err.txt; }

# Wherever the documents name the stocks directory, they name it as it is
# found: under XDG_CONFIG_HOME, ~/.config only without it.
for doc in "$readme" "$source_dir"/man/*.1 "$source_dir"/src/help/topics/*.txt; do
  grep -q "config/kestrova/stocks" "$doc" && ! grep -q "XDG_CONFIG_HOME" "$doc" &&
    fail "${doc#"$source_dir"/} names ~/.config/kestrova/stocks without XDG_CONFIG_HOME"
done
exit $failed
