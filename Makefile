# `make run` builds Kestrova alone and starts it; `make test` builds and runs
# every test, once in a plain build and once (unit and screen tests) under ASan
# and UBSan, each with warnings as errors (CI runs it, so no warning gets in);
# `make bench` builds and runs the benchmarks and lists their goals.
# `make fuzz` builds the libFuzzer targets of fuzz/ with clang, ASan and UBSan
# and runs each for FUZZ_SECONDS; without clang it says so and does nothing.
# `make install` installs the programs, man pages, README and bash completions
# under PREFIX (into DESTDIR when set); `make uninstall` (with the same DESTDIR)
# removes what it put there, as listed in $(BUILD)/install_manifest.txt, and the
# directories it made. `make deb` builds the Debian package in DEB_BUILD, away
# from the source tree. None of these needs GoogleTest or tmux.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 25
PREFIX ?= /usr/local
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BENCHES := $(basename $(notdir $(wildcard bench/*_bench.cpp)))

.PHONY: all build run test test-plain test-asan test-tools libraries bench fuzz clean install uninstall deb

all: build

# Installs the Debian packages named by "file:package" words whose file is
# missing (a word without a slash names a command looked up on PATH), without
# questions, as root or through sudo -n. Where neither can be had, it says why
# and the one command to run, before anything else is done. Each package that
# cannot be installed is named; the whole install fails then only when
# APT_REQUIRED is set (a machine that has them all is left as it is).
define APT_INSTALL
missing=; for tool in $(1); do \
  case "$${tool%%:*}" in */*) [ -e "$${tool%%:*}" ];; *) command -v "$${tool%%:*}" >/dev/null;; esac || \
  case " $$missing " in *" $${tool#*:} "*) ;; *) missing="$$missing $${tool#*:}";; esac; done; \
if [ -n "$$missing" ]; then \
  sudo=; why=; if [ "$$(id -u)" != 0 ]; then sudo="sudo -n"; \
    if ! command -v sudo >/dev/null; then why="not root, and sudo is not installed"; run="as root: apt-get install$$missing"; \
    elif ! sudo -n true </dev/null >/dev/null 2>&1; then why="not root, and sudo asks for a password"; run="sudo apt-get install$$missing"; fi; fi; \
  if [ -n "$$why" ]; then \
    echo "$(3)$$missing ($$why). Run: $$run"; [ -z "$(4)" ] || exit 1; \
  else \
  echo "Installing$$missing$(2)"; \
  apt="$$sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=120 -o Acquire::Retries=1"; \
  $$apt install $$missing </dev/null >/dev/null 2>&1 || \
  { $$apt update </dev/null >/dev/null 2>&1 && $$apt install $$missing </dev/null >/dev/null 2>&1; } || \
  { failed=; for package in $$missing; do \
      $$apt install $$package </dev/null >/dev/null 2>&1 || failed="$$failed $$package"; \
    done; \
    [ -z "$$failed" ] || { echo "$(3)$$failed"; [ -z "$(4)" ] || exit 1; }; }; \
  fi; \
fi
endef

# What the build needs, installed from Debian when one is missing before
# cmake looks for them: a C++20 compiler and CMake 3.16 or newer, the
# libraries, and the font faces pages are drawn in (regular, bold, oblique and
# bold oblique). Each word: a file whose presence shows the package is there
# (or a command), then the package. All are checked before any is installed.
BUILD_TOOL_PACKAGES = c++:build-essential cmake:cmake
LIBRARY_PACKAGES = /usr/include/csv.h:libcsv-dev /usr/include/ncurses.h:libncurses-dev \
  /usr/include/cairo/cairo.h:libcairo2-dev /usr/bin/pkg-config:pkg-config \
  /usr/include/zint.h:libzint-dev \
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf:fonts-dejavu-core \
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf:fonts-dejavu-extra
libraries:
	@$(call APT_INSTALL,$(BUILD_TOOL_PACKAGES) $(LIBRARY_PACKAGES),,error: could not install,required)

# Configuring needs make, a C++20 compiler and CMake 3.16 or newer (`make
# install` names them rather than installing them). A configure that fails
# leaves no cache behind, so the next try starts afresh.
CMAKE_ARGS ?=
define CONFIGURE
for tool in cmake c++; do command -v $$tool >/dev/null || \
  { echo "error: $$tool is missing (Debian packages: build-essential cmake)"; exit 1; }; done; \
echo "cmake -S . -B $(1) $(2) $(CMAKE_ARGS)"; \
cmake -S . -B $(1) $(2) $(CMAKE_ARGS) || { rm -f $(1)/CMakeCache.txt; exit 1; }
endef

$(BUILD)/CMakeCache.txt: | libraries
	@$(call CONFIGURE,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo)

$(ASAN_BUILD)/CMakeCache.txt: | libraries
	@$(call CONFIGURE,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON -DKESTROVA_TERMINAL_TESTS=OFF)

build: libraries $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it is built from: no tests, no benchmarks. On a
# machine without a printer and without KESTROVA_PRINTER, this run prints into
# PRINTER_OUT, so that a first F4 works; the program keeps its own rules. Not
# when print.conf already sends F4's pages elsewhere: the variable would win.
PRINTER_OUT ?= $(BUILD)/printer.out
run: libraries $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kestrova
	@config="$${XDG_CONFIG_HOME:-$$HOME/.config}"; case "$$config" in /*) ;; *) config="$$HOME/.config";; esac; \
	if [ -z "$$KESTROVA_PRINTER" ] && [ ! -e /dev/usb/lp0 ] && [ ! -e /dev/lp0 ] && \
	   ! grep -Eqs '^[[:space:]]*output[[:space:]]+(queue|command|pdf|png|svg)([[:space:]]|$$)' "$$config/kestrova/print.conf"; then \
	  echo "No printer found: printing goes to $(PRINTER_OUT) (KESTROVA_PRINTER chooses another)."; \
	  case "$(PRINTER_OUT)" in /*) out="$(PRINTER_OUT)";; *) out="$(CURDIR)/$(PRINTER_OUT)";; esac; \
	  KESTROVA_PRINTER="$$out" exec "$(abspath $(BUILD))/kestrova"; \
	fi; \
	exec "$(abspath $(BUILD))/kestrova"

test: test-plain test-asan

# The test builds turn warnings into errors; the plain build keeps the setting
# afterwards, so it switches (and rebuilds) at most once.
test-plain: libraries test-tools $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DKESTROVA_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit and screen tests need GoogleTest (its sources, built in-tree), the
# terminal tests tmux; the real-terminal tests need xterm, rxvt-unicode and st,
# Xvfb, xdotool and xclip (for a paste), GNU screen for its Esc test, the
# locales package for the Latin-1 xterm test's localedef; the TERM matrix needs
# the terminal entries of ncurses-term; the package test needs
# debhelper, dpkg-dev and lintian, the man page test groff, the CUPS tests cups,
# cups-client and (for a queue that keeps PDF) cups-filters, the page tests poppler-utils, the system-call count of a key
# strace, the barcode tests zbar-tools (zbarimg reads the codes back) and
# zxing-cpp-tools (ZXingReader reads Data Matrix, PDF417 and Aztec). Each is installed from
# Debian when missing, without questions. If that fails (no network, not root)
# the test run goes on and the tests that need it report themselves skipped.
# Each line: a file whose presence shows the package is there, then the package.
TEST_TOOLS = /usr/src/googletest/CMakeLists.txt:googletest /usr/bin/tmux:tmux /usr/bin/xterm:xterm \
  /usr/bin/Xvfb:xvfb /usr/bin/xdotool:xdotool /usr/bin/xclip:xclip \
  /usr/bin/urxvt:rxvt-unicode /usr/bin/stterm:stterm \
  /usr/share/terminfo/p/putty-256color:ncurses-term \
  /usr/bin/dh:debhelper /usr/bin/dpkg-buildpackage:dpkg-dev /usr/bin/lintian:lintian \
  /usr/bin/groff:groff-base /usr/sbin/cupsd:cups /usr/bin/lp:cups-client /usr/lib/cups/filter/pdftopdf:cups-filters \
  /usr/lib/cups/filter/raster2dymolw:printer-driver-dymo /usr/lib/cups/filter/rastertoptch:printer-driver-ptouch \
  /usr/bin/screen:screen \
  /usr/share/i18n/charmaps/ISO-8859-1.gz:locales /usr/bin/pdfinfo:poppler-utils \
  /usr/bin/strace:strace /usr/bin/zbarimg:zbar-tools /usr/bin/ZXingReader:zxing-cpp-tools
test-tools:
	@$(call APT_INSTALL,$(TEST_TOOLS), for the tests,warning: the tests that need these will be skipped or fail:,)

test-asan: libraries $(ASAN_BUILD)/CMakeCache.txt
	cmake -S . -B $(ASAN_BUILD) -DKESTROVA_WERROR=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target kestrova_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each benchmark prints its goals as lines "goal: WHAT: RATIO (goal <= N)";
# they are listed together at the end.
bench: libraries $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kestrova kestrova-print $(BENCHES)
	@rm -f $(BUILD)/bench.log
	@for b in $(BENCHES); do echo "== $$b"; ./$(BUILD)/$$b | tee -a $(BUILD)/bench.log || exit 1; done
	@echo "== goals"; grep '^goal:' $(BUILD)/bench.log | sed 's/^goal: /  /'

fuzz: libraries
	@if ! command -v clang++ >/dev/null 2>&1; then \
	  echo "make fuzz: clang++ not found; the fuzz targets need clang and libFuzzer"; exit 0; fi; \
	[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_FUZZ=ON -DKESTROVA_TERMINAL_TESTS=OFF || exit 1; \
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets || exit 1; \
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Installs nothing from Debian: a packager's machine is left as it is. A build
# directory that is not there yet is made as `make build` makes it. The
# directories the installs make are listed (deepest first) in
# $(BUILD)/install_dirs.txt, found by a trial install into a scratch directory,
# so that `make uninstall` can take them away again when they are empty.
install:
	@[ -f $(BUILD)/CMakeCache.txt ] || { $(call CONFIGURE,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo); }
	cmake --build $(BUILD) -j $(JOBS) --target kestrova kestrova-print
	@trial=$$(mktemp -d) && \
	  DESTDIR="$$trial" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null && \
	  (cd "$$trial" && find . -mindepth 1 -type d | sed 's|^\.||' | sort -r) | \
	  while IFS= read -r dir; do [ -d "$(DESTDIR)$$dir" ] || printf '%s\n' "$$dir"; done \
	    > $(BUILD)/install_dirs.new; \
	  status=$$?; rm -rf "$$trial"; \
	  cat $(BUILD)/install_dirs.txt $(BUILD)/install_dirs.new 2>/dev/null | sort -ru > $(BUILD)/install_dirs.tmp; \
	  mv $(BUILD)/install_dirs.tmp $(BUILD)/install_dirs.txt; rm -f $(BUILD)/install_dirs.new; exit $$status
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Says what it removes; a file already gone is passed over in silence.
uninstall:
	@[ -f $(BUILD)/install_manifest.txt ] || \
	  { echo "make uninstall: $(BUILD)/install_manifest.txt is missing: nothing was installed from $(BUILD)"; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do \
	  [ -e "$(DESTDIR)$$file" ] || [ -L "$(DESTDIR)$$file" ] || continue; \
	  rm -f -- "$(DESTDIR)$$file" && echo "Removed $(DESTDIR)$$file"; \
	done < $(BUILD)/install_manifest.txt
	@[ ! -f $(BUILD)/install_dirs.txt ] || while IFS= read -r dir; do \
	  rmdir -- "$(DESTDIR)$$dir" 2>/dev/null && echo "Removed $(DESTDIR)$$dir/"; \
	done < $(BUILD)/install_dirs.txt; true

# The package is built from a copy of the sources, so the tree stays clean.
# The build runs no tests (see debian/rules).
DEB_BUILD_OPTIONS ?= nocheck parallel=$(JOBS)
DEB_SOURCES = CMakeLists.txt LICENSE README.md completion debian docs examples man src
# What debian/control's Build-Depends ask for, installed like the libraries
# when missing; dpkg-buildpackage names any that is still missing.
DEB_PACKAGES = /usr/bin/dpkg-buildpackage:dpkg-dev /usr/bin/dh:debhelper /usr/bin/cmake:cmake \
  /usr/bin/g++:g++ $(LIBRARY_PACKAGES)
deb:
	@$(call APT_INSTALL,$(DEB_PACKAGES), to build the package,error: make deb needs the Debian packages,required)
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_BUILD)/kestrova
	cp -R $(DEB_SOURCES) $(DEB_BUILD)/kestrova/
	cd $(DEB_BUILD)/kestrova && DEB_BUILD_OPTIONS="$(DEB_BUILD_OPTIONS)" dpkg-buildpackage -us -uc -b
	@ls $(DEB_BUILD)/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
