# Front door: `make demo` runs kovisk on a fresh sample host, `make test` runs every test,
# `make fuzz` runs the fuzz targets (clang; see fuzz/README.md).
BUILD ?= build
VERSION ?= 16
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_BUILD ?= build-fuzz

.PHONY: all build test demo fuzz package clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	@tools/demo.sh $(BUILD) $(VERSION)

fuzz:
	BUILD=$(FUZZ_BUILD) fuzz/run.sh

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
