#!/usr/bin/env bash
# Builds the descriptor-walk fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) from just
# the sources it needs and runs it for a bounded time, seeded with real cameras' descriptors.
#   tools/fuzz.sh [OUTPUT_DIR]     (default build/fuzz/ci; FUZZ_SECONDS overrides the 60 s)
# Exits 77 (reported as skipped by ctest) when clang or its fuzzer runtime is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/fuzz/ci}
seconds=${FUZZ_SECONDS:-60}
skip=77

cxx=""
for candidate in clang++ clang++-14; do
  if command -v "$candidate" >/dev/null 2>&1; then cxx=$candidate; break; fi
done
if [ -z "$cxx" ]; then
  echo "fuzz: no clang++ found; skipped"
  exit $skip
fi

flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
mkdir -p "$out/corpus"

# g++ has no libFuzzer and clang may lack its runtime (libclang-rt-*-dev): probe before building.
probe="$out/probe.cpp"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe"
if ! "$cxx" "${flags[@]}" "$probe" -o "$out/probe" >/dev/null 2>&1; then
  echo "fuzz: $cxx cannot link -fsanitize=fuzzer,address,undefined (compiler-rt missing); skipped"
  exit $skip
fi

"$cxx" "${flags[@]}" -I"$root/src" \
  "$root/fuzz/DescriptorWalkFuzzer.cpp" \
  "$root/src/UVC/Extensions/UVCDescriptor.cpp" \
  "$root/src/UVC/UVCConstants.cpp" \
  -o "$out/descriptor_walk_fuzzer"

# New inputs go to the build tree's corpus; the seeds in the source tree are only read.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$out/descriptor_walk_fuzzer" "$out/corpus" "$root/fuzz/corpus" \
  -dict="$root/fuzz/descriptor.dict" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" -print_final_stats=1
