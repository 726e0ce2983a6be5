# The two commands a new machine needs: `make run` and `make test`. Both install what is
# missing first (tools/install-deps.sh, as root or through sudo).
BUILD_DIR ?= build
SANITIZER_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-sanitizers test-tsan run bench fuzz package clean

all: build

deps:
	@if [ "$$(id -u)" = 0 ]; then tools/install-deps.sh; else sudo tools/install-deps.sh; fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The whole suite (with the short fuzz runs and the fault campaign's fixed seeds), then the whole
# suite again under ASan + LSan + UBSan in a build folder of its own.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) tools/sanitizer-test.sh $(SANITIZER_BUILD_DIR)

# The sanitizer half of `make test` alone.
test-sanitizers: deps
	JOBS=$(JOBS) tools/sanitizer-test.sh $(SANITIZER_BUILD_DIR)

# The tests that drive the cameras' I/O threads under ThreadSanitizer, in a build folder of its own.
test-tsan: deps
	JOBS=$(JOBS) tools/tsan-test.sh $(TSAN_BUILD_DIR)

run: build
	tools/run.sh $(BUILD_DIR)

bench: build
	$(BUILD_DIR)/bench/corvane_bench

# A Debian package of the build (corvane_<version>_<arch>.deb in the build folder).
package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR) $(SANITIZER_BUILD_DIR) $(TSAN_BUILD_DIR)
