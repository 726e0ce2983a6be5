#!/usr/bin/env bash
# The tests that drive the cameras' I/O threads (the model, the views, the simulator and the fault
# campaign's fixed seeds) and the foundation's (the mailbox those threads hand over through), built with ThreadSanitizer in a build folder of its own (default
# build-tsan) and run:
#   tools/tsan-test.sh [BUILD_DIR]        (JOBS overrides the parallelism)
# Any report fails the run, also one written by a program whose test passed: reports go to
# BUILD_DIR/tsan-reports. Qt is not built with ThreadSanitizer, so the synchronisation inside its
# libraries is invisible; tools/tsan.supp names the Qt frames suppressed for that, each with its
# reason, and nothing of ours.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the programs write their reports from their own working folders, so a relative
# folder (as `make` passes it) would send every report to a folder that does not exist.
out=$(realpath -m "${1:-$root/build-tsan}")
jobs=${JOBS:-$(nproc)}

cmake -S "$root" -B "$out" -G Ninja -DCORVANE_SANITIZE=thread -DCORVANE_BUILD_BENCH=OFF
cmake --build "$out" -j "$jobs" --target test_foundation test_model test_views test_simulator corvane_fault_campaign corvane_tsan_canary

reports="$out/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
# halt_on_error: the first report ends the program, so a test cannot pass over it.
# second_deadlock_stack: a lock-order report shows where both locks were taken.
export TSAN_OPTIONS="suppressions=$root/tools/tsan.supp:ignore_noninstrumented_modules=1:halt_on_error=1:exitcode=66:second_deadlock_stack=1:print_suppressions=0:log_path=$reports/tsan"
# Raster drawing only, as in the other sanitizer build.
export QT_XCB_GL_INTEGRATION=none

# ThreadSanitizer's runtimes of this compiler generation map their shadow memory at fixed
# addresses that kernels with more address randomisation (vm.mmap_rnd_bits above 28) may already
# have used ("unexpected memory mapping"); the tests then run without address randomisation.
run=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ]; then
  run=(setarch "$(uname -m)" -R)
fi

# First, that the run can see a race at all with these options: a known race must be reported, a
# hand-over through our mailbox must not.
canary_reports="$out/tsan-canary"
for mode in race queued mailbox; do
  rm -rf "$canary_reports"
  mkdir -p "$canary_reports"
  code=0
  TSAN_OPTIONS="${TSAN_OPTIONS/log_path=$reports/log_path=$canary_reports}" QT_QPA_PLATFORM=offscreen \
    "${run[@]}" "$out/tests/corvane_tsan_canary" "$mode" || code=$?
  expected=66
  [ "$mode" = mailbox ] && expected=0
  if [ "$code" != "$expected" ]; then
    echo "the thread sanitizer canary '$mode' exited with $code, not $expected:"
    cat "$canary_reports"/* 2>/dev/null || true
    exit 1
  fi
  echo "canary $mode: exit $code as expected"
done

status=0
"${run[@]}" ctest --test-dir "$out" --output-on-failure -j "$jobs" -L '^(foundation|model|views|simulator|campaign)$' || status=$?

exec "$root/tools/sanitizer-reports.sh" "$reports" "$status"
