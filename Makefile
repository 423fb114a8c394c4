# `make run` builds and starts Kestrova; `make test` builds and runs every test,
# once in a plain build and once (unit and screen tests) under ASan and UBSan.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-plain test-asan test-tools bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON -DKESTROVA_TERMINAL_TESTS=OFF

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kestrova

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

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target kestrova_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
