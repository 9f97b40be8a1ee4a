# Front door: `make demo` runs kovisk on a fresh sample host, `make test` runs every test,
# `make bench` times it against the I/O floor, `make fuzz` runs the fuzz targets (clang; see
# fuzz/README.md).
BUILD ?= build
VERSION ?= 16
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BENCH_RUNS ?= 5
FUZZ_BUILD ?= build-fuzz

WINDOWS_BUILD ?= build-windows

.PHONY: all configure build test demo package bench fuzz clean windows windows-test windows-zip

all: build

# The flags a build directory was configured with are kept beside its cache. A call with other
# flags configures it afresh, so a flag one call gave is not kept by a later call without it; a
# directory configured by hand is left as it is while no flags are given.
configure: export KOVISK_CMAKE_FLAGS = $(CMAKE_FLAGS)
configure:
	@if [ ! -f $(BUILD)/CMakeCache.txt ] || \
	    [ "$$(cat $(BUILD)/cmake-flags 2>/dev/null)" != "$$KOVISK_CMAKE_FLAGS" ]; then \
	  rm -rf $(BUILD)/CMakeCache.txt $(BUILD)/CMakeFiles && \
	  echo cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) && \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) && \
	  printf '%s\n' "$$KOVISK_CMAKE_FLAGS" > $(BUILD)/cmake-flags; \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The demo shows the run, not the build: the build's own lines are shown only when it fails.
demo:
	@echo "Building kovisk and kovisk-sample-host in $(BUILD)/ ..."
	@log=$$(mktemp) && \
	if $(MAKE) --no-print-directory configure >"$$log" 2>&1 && \
	   cmake --build $(BUILD) -j $(JOBS) --target kovisk kovisk-sample-host >>"$$log" 2>&1; then \
	  rm -f "$$log"; \
	else \
	  cat "$$log" >&2; rm -f "$$log"; echo "make demo: the build failed" >&2; exit 1; \
	fi
	@tools/demo.sh $(BUILD) $(VERSION)

# Times kovisk against the I/O floor on sample hosts of 1 to 4,000 requests (in
# $(BUILD)/bench-hosts, so keep $(BUILD) on a real disk), then runs the micro-benchmarks when
# Google Benchmark is installed.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target kovisk kovisk-sample-host kovisk-io-floor \
	  kovisk-timed-run
	bench/run_bench.sh $(BUILD) $(BENCH_RUNS)
	@if [ -f $(BUILD)/benchmarks-enabled ]; then \
	  cmake --build $(BUILD) -j $(JOBS) --target kovisk_benchmarks && $(BUILD)/kovisk_benchmarks; \
	else echo "Google Benchmark not found: micro-benchmarks skipped"; fi

fuzz:
	BUILD=$(FUZZ_BUILD) fuzz/run.sh


# The package is built without the tests, so GoogleTest is not needed for it; the tools it
# is made with are looked for before anything is built.
PACKAGE_BUILD ?= build-package
package:
	@cmake -P packaging/package_tools.cmake
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# Windows: kovisk.exe and kovisk_tests.exe cross-built with MinGW-w64, tests run under Wine.
$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(CMAKE_FLAGS)

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

windows-test: windows
	tools/wine_run.sh $(WINDOWS_BUILD)/kovisk_tests.exe

# The release zip, then a look at it as a Windows sysop meets it.
windows-zip: windows
	tools/windows_zip.sh $(WINDOWS_BUILD)
	tools/check_windows_zip.sh $(WINDOWS_BUILD)/kovisk-$$(sed -n 's/^project(kovisk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-windows-x86_64.zip

# Every build folder the targets make, the sanitizer build that CI makes with BUILD= included.
clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD) $(FUZZ_BUILD) build-sanitize
