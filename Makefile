# The two everyday commands: `make run` builds and starts the program, `make test` builds and runs
# every test. Both install missing Debian packages first.
BUILD ?= build
SAN_BUILD ?= build-sanitize
WIN_BUILD ?= build-windows
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test test-sanitize bench package clean deps-windows windows \
	run-windows test-windows package-windows

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-window.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOT_SANITIZE=ON -DVOT_BUILD_WINDOW=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Timed on an optimised build of its own, never as a test.
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOT_BUILD_WINDOW=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target generate_lines run_search_driver votamberlit-cut
	@bench/run.sh $(BENCH_BUILD)
	@bench/cli_rows.sh $(BENCH_BUILD)

# A portable archive of the installed tree, in $(BUILD); it runs wherever it is unpacked.
package: build
	@cmake --build $(BUILD) --target package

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
	rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) $(WIN_BUILD)
