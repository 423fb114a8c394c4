# `make run` builds Kestrova alone and starts it; `make test` builds and runs
# every test, once in a plain build and once (unit and screen tests) under ASan
# and UBSan; `make bench` builds and runs the benchmarks and lists their goals.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BENCHES := $(basename $(notdir $(wildcard bench/*_bench.cpp)))

.PHONY: all build run test test-plain test-asan bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON -DKESTROVA_TERMINAL_TESTS=OFF

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it is built from: no tests, no benchmarks.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kestrova
	./$(BUILD)/kestrova

test: test-plain test-asan

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target kestrova_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each benchmark prints its goals as lines "goal: WHAT: RATIO (goal <= N)";
# they are listed together at the end.
bench: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kestrova-print $(BENCHES)
	@rm -f $(BUILD)/bench.log
	@for b in $(BENCHES); do echo "== $$b"; ./$(BUILD)/$$b | tee -a $(BUILD)/bench.log || exit 1; done
	@echo "== goals"; grep '^goal:' $(BUILD)/bench.log | sed 's/^goal: /  /'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
