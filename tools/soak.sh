#!/usr/bin/env bash
# Soak: 10,000 read/push ticks and 1,000 plug/unplug cycles with the main window's content open
# (offscreen), in the plain build and, when it is there, the sanitizer build (LeakSanitizer
# reports leaks at exit). Prints resident memory and live-object figures.
#   tools/soak.sh [BUILD_DIR] [SANITIZER_BUILD_DIR]     (TICKS, CYCLES override the counts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
asan=${2:-$root/build-asan}
ticks=${TICKS:-10000}
cycles=${CYCLES:-1000}
export QT_QPA_PLATFORM=offscreen QT_XCB_GL_INTEGRATION=none

cmake --build "$build" --target corvane_soak >/dev/null
echo "== plain build"
/usr/bin/time -f "wall %e s, max resident %M KiB" "$build/tests/corvane_soak" --ticks "$ticks" --cycles "$cycles"
if [ -d "$asan" ]; then
  cmake --build "$asan" --target corvane_soak >/dev/null
  echo "== sanitizer build (LeakSanitizer at exit)"
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    /usr/bin/time -f "wall %e s, max resident %M KiB" "$asan/tests/corvane_soak" --ticks "$ticks" --cycles "$cycles"
fi
