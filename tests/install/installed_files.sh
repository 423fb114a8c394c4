# What `make install` and the package put in place, for the install tests.

# files DIR: the files and links under DIR, relative to it, sorted.
files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }

expected='usr/bin/kestrova
usr/bin/kestrova-print
usr/share/bash-completion/completions/kestrova
usr/share/bash-completion/completions/kestrova-print
usr/share/doc/kestrova/README.md
usr/share/man/man1/kestrova-print.1
usr/share/man/man1/kestrova.1'
