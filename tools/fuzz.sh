#!/usr/bin/env bash
# Builds one libFuzzer target with clang (AddressSanitizer, UndefinedBehaviorSanitizer) from just
# the sources it exercises and runs it, seeded with the corpus kept in fuzz/corpus/TARGET:
#   tools/fuzz.sh [TARGET] [OUTPUT_DIR]      (default descriptor_walk, build/fuzz/TARGET)
#   tools/fuzz.sh list                       the targets
# FUZZ_SECONDS bounds the run (default 60); FUZZ_RUNS bounds the number of executions instead
# (the long runs: FUZZ_RUNS=10000000 FUZZ_SECONDS=0). New inputs go to OUTPUT_DIR/corpus; the
# kept corpus is only read. Exits 77 (reported as skipped by ctest) when clang or its fuzzer
# runtime is missing, and non-zero on any finding.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-descriptor_walk}
skip=77

# Each target: its fuzzer source, the sources it exercises, whether it needs Qt Core.
declare -A sources qt
sources[descriptor_walk]="fuzz/DescriptorWalkFuzzer.cpp src/UVC/Extensions/UVCDescriptor.cpp src/UVC/UVCConstants.cpp src/platform/usb/DescriptorReader.cpp"
qt[descriptor_walk]=no
sources[sysfs_descriptors]="fuzz/SysfsDescriptorsFuzzer.cpp src/platform/usb/UsbDescriptorFile.cpp src/platform/v4l2/VideoControlEntities.cpp src/platform/usb/DescriptorReader.cpp"
qt[sysfs_descriptors]=no
sources[v4l2_answers]="fuzz/V4l2AnswerFuzzer.cpp src/platform/v4l2/V4l2Interface.cpp src/platform/v4l2/V4l2ControlMapping.cpp src/platform/v4l2/VideoControlEntities.cpp src/platform/usb/DescriptorReader.cpp src/platform/v4l2/V4l2ControlEnumerator.cpp src/platform/v4l2/V4l2DriverControl.cpp src/platform/v4l2/V4l2ControlEvents.cpp src/controls/CameraControl.cpp src/controls/ControlInfo.cpp"
qt[v4l2_answers]=yes
sources[profile_list]="fuzz/ProfileListFuzzer.cpp src/settings/Profile.cpp src/settings/DeviceSettings.cpp"
qt[profile_list]=yes
sources[device_settings]="fuzz/DeviceSettingsFuzzer.cpp src/settings/DeviceSettings.cpp"
qt[device_settings]=yes
sources[simulator_model]="fuzz/SimulatorModelFuzzer.cpp src/simulator/SimulatedCameraModel.cpp src/simulator/SimulatedDescriptorBlock.cpp src/simulator/SimulatedControl.cpp src/platform/usb/DescriptorReader.cpp src/platform/usb/ExtensionGuidText.cpp"
qt[simulator_model]=yes
sources[autostart_path]="fuzz/AutostartPathFuzzer.cpp src/platform/desktop/XdgAutostartLoginItemService.cpp src/platform/desktop/LoginItemService.cpp"
qt[autostart_path]=yes

if [ "$target" = list ]; then
  printf '%s\n' "${!sources[@]}" | sort
  exit 0
fi
if [ -z "${sources[$target]+x}" ]; then
  echo "fuzz: no target $target (tools/fuzz.sh list)" >&2
  exit 2
fi
out=${2:-$root/build/fuzz/$target}
seconds=${FUZZ_SECONDS:-60}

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

cflags=()
libs=()
if [ "${qt[$target]}" = yes ]; then
  # Qt is built position-independent and wants the same of code that uses it.
  read -r -a cflags <<<"-fPIC $(pkg-config --cflags Qt6Core)"
  read -r -a libs <<<"$(pkg-config --libs Qt6Core)"
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(ccache); fi

objects=()
for source in ${sources[$target]}; do
  object="$out/obj/${source//\//_}.o"
  mkdir -p "$out/obj"
  "${launcher[@]}" "$cxx" "${flags[@]}" -I"$root/src" -I"$root/fuzz" "${cflags[@]}" -c "$root/$source" -o "$object"
  objects+=("$object")
done
"$cxx" "${flags[@]}" "${objects[@]}" "${libs[@]}" -o "$out/${target}_fuzzer"

# libFuzzer exits 77 on a finding by default, which ctest would report as a skip.
options=(-error_exitcode=1 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/" -print_final_stats=1)
if [ "$seconds" != 0 ]; then options+=(-max_total_time="$seconds"); fi
if [ -n "${FUZZ_RUNS:-}" ]; then options+=(-runs="$FUZZ_RUNS"); fi
if [ -f "$root/fuzz/$target.dict" ]; then options+=(-dict="$root/fuzz/$target.dict"); fi
seeds=()
if [ -d "$root/fuzz/corpus/$target" ]; then seeds=("$root/fuzz/corpus/$target"); fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$out/${target}_fuzzer" "$out/corpus" "${seeds[@]}" "${options[@]}"
