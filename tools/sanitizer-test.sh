#!/usr/bin/env bash
# The whole test suite once more, built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own (default build-asan):
#   tools/sanitizer-test.sh [BUILD_DIR]        (JOBS overrides the parallelism)
# Every program the tests start (the application under test, the launcher, helpers) is built the
# same way and writes any report to BUILD_DIR/sanitizer-reports; a report there fails the run even
# when the test that started the program passed. The kernel test and the fuzz runs are left to
# the plain build: the first boots an unsanitized guest, the second is sanitized already.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the programs write their reports from their own working folders, so a relative
# folder (as `make` passes it) would send every report to a folder that does not exist.
out=$(realpath -m "${1:-$root/build-asan}")
jobs=${JOBS:-$(nproc)}

cmake -S "$root" -B "$out" -G Ninja -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_BENCH=OFF
cmake --build "$out" -j "$jobs"

reports="$out/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# halt_on_error: the first report ends the program, so a test cannot pass over it. Leaks inside
# system libraries are suppressed by library name only, each with its reason (tools/lsan.supp).
# intercept_tls_get_addr=0: with it, the leak check's own thread walk follows the dynamic TLS
# records of libraries loaded at run time and, on this glibc, can meet one that is no longer
# valid and end with "Tracer caught signal 11" (no leak found, no report: the program just fails
# at exit). Seen in the window's layout tests, moved by unrelated code changes; without the
# interception the leak check runs to the end and finds what it found before.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
# Raster drawing only: the GL drivers of a machine without a GPU leak at exit and are not ours.
export QT_XCB_GL_INTEGRATION=none

status=0
ctest --test-dir "$out" --output-on-failure -j "$jobs" -E '^(KernelCameraTest|fuzz_.*)$' || status=$?

exec "$root/tools/sanitizer-reports.sh" "$reports" "$status"
