# What `make install` and the package put in place, for the install tests.

# files DIR: the files and links under DIR, relative to it, sorted.
files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }

expected='usr/bin/kestrova
usr/bin/kestrova-print
usr/share/bash-completion/completions/kestrova
usr/share/bash-completion/completions/kestrova-print
usr/share/doc/kestrova/README.md
usr/share/doc/kestrova/docs/asset-tag.png
usr/share/doc/kestrova/docs/label-printer.png
usr/share/doc/kestrova/docs/sample-label.png
usr/share/doc/kestrova/examples/ADDRESS.LBL
usr/share/doc/kestrova/examples/LOT.LBL
usr/share/doc/kestrova/examples/address.txt
usr/share/doc/kestrova/examples/addresses.csv
usr/share/doc/kestrova/examples/lot.txt
usr/share/man/man1/kestrova-print.1
usr/share/man/man1/kestrova.1'
