# The two commands a new machine needs: `make run` and `make test`. Both install what is
# missing first (tools/install-deps.sh, as root or through sudo).
BUILD_DIR ?= build
SANITIZER_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-sanitizers run bench fuzz clean

all: build

deps:
	@if [ "$$(id -u)" = 0 ]; then tools/install-deps.sh; else sudo tools/install-deps.sh; fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The whole suite, then the whole suite again under ASan + LSan + UBSan in its own build folder.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) tools/sanitizer-test.sh $(SANITIZER_BUILD_DIR)

test-sanitizers: deps
	JOBS=$(JOBS) tools/sanitizer-test.sh $(SANITIZER_BUILD_DIR)

run: build
	tools/run.sh $(BUILD_DIR)

bench: build
	$(BUILD_DIR)/bench/corvane_bench

clean:
	rm -rf $(BUILD_DIR) $(SANITIZER_BUILD_DIR)
