# `make run` builds Kestrova alone and starts it; `make test` builds and runs
# every test, once in a plain build and once (unit and screen tests) under ASan
# and UBSan; `make bench` builds and runs the benchmarks and lists their goals.
# `make fuzz` builds the libFuzzer targets of fuzz/ with clang, ASan and UBSan
# and runs each for FUZZ_SECONDS; without clang it says so and does nothing.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 25
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BENCHES := $(basename $(notdir $(wildcard bench/*_bench.cpp)))

.PHONY: all build run test test-plain test-asan test-tools libraries bench fuzz clean

all: build

# Libraries the build needs, installed from Debian when one is missing, without
# questions, before cmake looks for them (a machine that has them is left as it is).
LIBRARY_PACKAGES = libcsv-dev
libraries:
	@if [ ! -f /usr/include/csv.h ]; then \
	  echo "Installing $(LIBRARY_PACKAGES)"; \
	  sudo=; [ "$$(id -u)" = 0 ] || sudo="sudo -n"; \
	  apt="$$sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=120 -o Acquire::Retries=1"; \
	  $$apt install $(LIBRARY_PACKAGES) </dev/null >/dev/null 2>&1 || \
	  { $$apt update </dev/null >/dev/null 2>&1 && $$apt install $(LIBRARY_PACKAGES) </dev/null >/dev/null 2>&1; } || \
	  { echo "error: could not install $(LIBRARY_PACKAGES)"; exit 1; }; \
	fi

$(BUILD)/CMakeCache.txt: | libraries
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/CMakeCache.txt: | libraries
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON -DKESTROVA_TERMINAL_TESTS=OFF

build: libraries $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it is built from: no tests, no benchmarks. On a
# machine without a printer and without KESTROVA_PRINTER, this run prints into
# PRINTER_OUT, so that a first F4 works; the program keeps its own rules.
PRINTER_OUT ?= $(BUILD)/printer.out
run: libraries $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kestrova
	@if [ -z "$$KESTROVA_PRINTER" ] && [ ! -e /dev/usb/lp0 ] && [ ! -e /dev/lp0 ]; then \
	  echo "No printer found: printing goes to $(PRINTER_OUT) (KESTROVA_PRINTER chooses another)."; \
	  case "$(PRINTER_OUT)" in /*) out="$(PRINTER_OUT)";; *) out="$(CURDIR)/$(PRINTER_OUT)";; esac; \
	  KESTROVA_PRINTER="$$out" exec "$(abspath $(BUILD))/kestrova"; \
	fi; \
	exec "$(abspath $(BUILD))/kestrova"

test: test-plain test-asan

test-plain: build test-tools
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The xterm test needs xterm, Xvfb and xdotool: installed from Debian when one is
# missing, without questions. If that fails (no network, not root) the test
# run goes on and the xterm test reports itself skipped.
XTERM_PACKAGES = xterm xvfb xdotool
test-tools:
	@if ! command -v xterm >/dev/null || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then \
	  echo "Installing $(XTERM_PACKAGES) for the xterm test"; \
	  sudo=; [ "$$(id -u)" = 0 ] || sudo="sudo -n"; \
	  apt="$$sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=120 -o Acquire::Retries=1"; \
	  $$apt install $(XTERM_PACKAGES) </dev/null >/dev/null 2>&1 || \
	  { $$apt update </dev/null >/dev/null 2>&1 && $$apt install $(XTERM_PACKAGES) </dev/null >/dev/null 2>&1; } || \
	  echo "warning: could not install $(XTERM_PACKAGES); the xterm test will be skipped"; \
	fi

test-asan: libraries $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target kestrova_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each benchmark prints its goals as lines "goal: WHAT: RATIO (goal <= N)";
# they are listed together at the end.
bench: libraries $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kestrova-print $(BENCHES)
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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
