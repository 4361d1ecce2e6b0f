# The two everyday commands: `make run` builds and starts the program, `make test` builds and runs
# every test. Both install missing Debian packages first.
SHELL := /bin/bash
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
# How long `make fuzz` runs each fuzz target, in seconds.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := block_cutter long_line_cutter substring_search whole_run
WIN_BUILD ?= build-windows
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test check-style test-sanitize test-tsan fuzz bench package deb clean \
	deps-windows windows \
	run-windows test-windows package-windows

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what it starts: the window (the tests and benchmarks are left for `make test`).
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target votamberlit
	@scripts/run-window.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# shellcheck over every script and clang-format over every C++ file, changing nothing.
check-style: deps
	@scripts/check-style.sh

test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOT_SANITIZE=ON -DVOT_BUILD_WINDOW=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The engine's tests, whose pipeline runs on threads, under the thread sanitizer.
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOT_TSAN=ON -DVOT_BUILD_WINDOW=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target extraction_tests
	@cd $(TSAN_BUILD)/tests/extraction && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, from its seed corpus, with clang's libFuzzer; what it finds
# is kept in $(FUZZ_BUILD)/found-NAME.
fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOT_FUZZ=ON -DVOT_BUILD_WINDOW=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@for name in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus-$$name $(FUZZ_BUILD)/found-$$name && \
	  echo "fuzz_$$name: $(FUZZ_SECONDS) s" && \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=4096 \
	    -artifact_prefix=$(FUZZ_BUILD)/found-$$name/ -print_final_stats=0 \
	    $(FUZZ_BUILD)/corpus-$$name fuzz/corpus/$$name 2>&1 | grep -E '^Done|ERROR|SUMMARY|difference' ; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

# Timed on an optimised build of its own, never as a test.
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOT_BUILD_WINDOW=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target generate_lines run_search_driver floor_copy \
	  votamberlit-cut
	@bench/run.sh $(BENCH_BUILD)
	@bench/cli_rows.sh $(BENCH_BUILD)
	@bench/range_rows.sh $(BENCH_BUILD)

# A portable archive of the installed tree, in $(BUILD); it runs wherever it is unpacked.
package: build
	@cmake --build $(BUILD) --target package

# The Debian package, in $(BUILD): `apt install ./$(BUILD)/votamberlit_*.deb` installs it.
deb: build
	@cd $(BUILD) && cpack -G DEB

# The Windows program, cross-built for x86_64 and for i686 (as the original was), tested under wine.
deps-windows:
	@scripts/install-deps.sh scripts/packages-windows.txt

windows: deps-windows
	@for arch in x86_64 i686; do \
	  cmake -S . -B $(WIN_BUILD)/$$arch -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$$arch.cmake \
	    "-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$(abspath $(WIN_BUILD))/$$arch/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;wine" \
	    $(CMAKE_FLAGS) >/dev/null && \
	  cmake --build $(WIN_BUILD)/$$arch -j $(JOBS) || exit 1; \
	done

run-windows: windows
	@scripts/run-windows.sh $(WIN_BUILD)/x86_64

test-windows: windows
	@scripts/test-windows.sh $(WIN_BUILD) $(JOBS)

package-windows: windows
	@scripts/package-windows.sh $(WIN_BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(WIN_BUILD)
