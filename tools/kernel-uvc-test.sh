#!/usr/bin/env bash
# The real-kernel camera test, from the host: fetches (once per machine) and unpacks the kernel,
# builds the initramfs, boots the guest in QEMU (software emulation, 2 CPUs, 1 GB: two previews
# stream at once there) with the host's root shared read-only, and runs
# tests/system/kernel/guest.sh there. Exits 0 when the
# guest's checks pass, 1 when they fail, 77 (skipped) when the test cannot run on this machine.
#
# Usage: kernel-uvc-test.sh BUILD_DIR [MODEL]
# Environment: CORVANE_KERNEL_CACHE (where the kernel is kept), CORVANE_KERNEL_TIMEOUT (seconds
# for the whole guest run, default 600).
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: kernel-uvc-test.sh BUILD_DIR [MODEL]}" && pwd)"
model="${2:-$here/tests/system/kernel/kernel-camera.json}"
skip() { echo "SKIPPED: $*"; exit 77; }
# The guest mounts its own tmpfs over /tmp of the shared host root, which would hide a tree there.
case "$here/ $build/" in
  /tmp/*|*" /tmp/"*) skip "the source or build tree is under /tmp, which the guest covers with its own tmpfs" ;;
esac
begin=$(date +%s)

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (package qemu-system-x86)"
[ -x /bin/busybox ] || skip "no static busybox (package busybox-static)"
command -v modprobe >/dev/null && command -v depmod >/dev/null || skip "no kmod tools (package kmod)"
command -v cpio >/dev/null || skip "no cpio"
[ -f "$model" ] || skip "no camera model $model"
responder="$build/tests/system/kernel/corvane_uvc_responder"
loopback="$build/tests/system/kernel/corvane_usbip_loopback"
program="$build/tests/system/kernel/corvane_kernel_camera_test"
vivid="$build/tests/system/kernel/corvane_vivid_preview_test"
vivid_controls="$build/tests/system/kernel/corvane_vivid_controls_test"
extension_unit="$build/tests/system/kernel/corvane_kernel_extension_unit_test"
# The command line as installed, in the application's bundle; and, for vivid (no UVC camera), the
# same command line given its driver's controls.
ctl="$build/Corvane.app/corvanectl"
vivid_ctl="$build/tests/system/kernel/corvane_kernel_corvanectl"
[ -x "$extension_unit" ] && [ -x "$ctl" ] || extension_unit=""
[ -x "$vivid_controls" ] && [ -x "$vivid_ctl" ] || vivid_controls=""
[ -x "$responder" ] || skip "the device-side responder is not built"
[ -x "$loopback" ] || skip "the USB/IP loopback helper is not built"

cache="$("$here/tools/kernel-uvc-fetch.sh" 2>"$build/kernel-fetch.log")" ||
  skip "the test kernel could not be fetched (see $build/kernel-fetch.log)"
kernel="$cache/kernel"
version="$(cat "$kernel/VERSION")"
vmlinuz="$kernel/boot/vmlinuz-$version"
[ -f "$vmlinuz" ] || skip "no kernel image in $kernel"

# The preview beside another PipeWire client runs where the host (whose root the guest shares)
# has PipeWire, its session manager and GStreamer's PipeWire source; CORVANE_PIPEWIRE_CHECK=0
# leaves it out.
pipewire_check=""
if [ -x "$vivid" ] && [ "${CORVANE_PIPEWIRE_CHECK:-1}" != 0 ] && command -v pipewire >/dev/null &&
   command -v wireplumber >/dev/null && gst-inspect-1.0 pipewiresrc >/dev/null 2>&1; then
  pipewire_check=1
fi

work="$build/kernel-test"
results="$work/results"
mkdir -p "$work"
rm -rf "$results"
mkdir -p "$results"
"$here/tools/kernel-uvc-initramfs.sh" "$kernel" "$work/initramfs.cpio.gz" || skip "the initramfs could not be built"

{
  echo "export CORVANE_BUILD_DIR='$build' CORVANE_SOURCE_DIR='$here' CORVANE_MODEL='$model'"
  echo "export CORVANE_RESPONDER='$responder' CORVANE_LOOPBACK='$loopback'"
  echo "export CORVANE_STALL='${CORVANE_STALL-1:9}'"
  [ -n "${CORVANE_NO_UDEV:-}" ] && echo "export CORVANE_NO_UDEV=1"
  [ -x "$program" ] && echo "export CORVANE_TEST_PROGRAM='$program'"
  [ -x "$vivid" ] && echo "export CORVANE_VIVID_PROGRAM='$vivid'"
  [ -n "$extension_unit" ] && echo "export CORVANE_EXTENSION_UNIT_PROGRAM='$extension_unit' CORVANE_CTL='$ctl'"
  [ -n "$vivid_controls" ] && echo "export CORVANE_VIVID_CONTROLS_PROGRAM='$vivid_controls' CORVANE_VIVID_CTL='$vivid_ctl'"
  [ -x "$build/Corvane.app/Corvane" ] && echo "export CORVANE_APP='$build/Corvane.app/Corvane'"
  [ -n "$pipewire_check" ] && echo "export CORVANE_PIPEWIRE_CHECK=1"
  [ -n "${CORVANE_GUEST_EXTRA:-}" ] && printf 'export CORVANE_GUEST_EXTRA=%q\n' "$CORVANE_GUEST_EXTRA"
  echo "exec /bin/bash '$here/tests/system/kernel/guest.sh'"
} >"$results/run.sh"
# The checks the guest must report as passed; one that did not run fails the test.
expected=()
[ -x "$program" ] && expected+=(identify)
[ -x "$build/Corvane.app/Corvane" ] && expected+=(application)
[ -n "$extension_unit" ] && expected+=(extension-unit)
[ -x "$program" ] && expected+=(core)
[ -x "$vivid" ] && expected+=(vivid-preview vivid-busy vivid-two)
[ -n "$vivid_controls" ] && expected+=(vivid-controls)
[ -x "$program" ] && expected+=(two-cameras control-events restore-on-stream)
[ -n "$pipewire_check" ] && expected+=(pipewire-beside)
printf '%s\n' "${expected[@]}" >"$results/expected-checks"

# oops=panic: a kernel fault ends the guest at once (panic=-1 reboots, -no-reboot stops QEMU)
# instead of leaving it hung until the timeout.
boot_guest() {
  timeout "${CORVANE_KERNEL_TIMEOUT:-600}" qemu-system-x86_64 -accel tcg -smp 2 -m 1024 -nographic -no-reboot -nic none \
    -kernel "$vmlinuz" -initrd "$work/initramfs.cpio.gz" -append "console=ttyS0 panic=-1 oops=panic quiet" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    </dev/null >"$work/console.log" 2>&1
}
boot_guest
qemu_status=$?
# The emulated USB device controller (usbip-vudc) has a fault of its own: when the host is slow
# enough that a control request's answer comes after the driver gave up on it, it can corrupt its
# request list and the kernel stops ("list_add double add" in vep_queue; tests/system/kernel/README.md).
# That is the test machine's emulation failing, not the program under test, so the guest runs
# once more from the start; any other failure, or the same fault twice, fails the test.
if [ ! -f "$results/exit-code" ] && grep -qE 'vep_queue|v_timer|usbip_vudc|vudc_' "$work/console.log" &&
   grep -qE 'Kernel panic|BUG:|Oops' "$work/console.log"; then
  echo "--- the emulated USB controller failed (usbip-vudc), the guest runs once more; its console:"
  grep -E 'BUG|list_add|vep_queue|v_timer|Kernel panic' "$work/console.log" | head -10
  mv "$work/console.log" "$work/console-first-run.log"
  find "$results" -mindepth 1 ! -name run.sh ! -name expected-checks -exec rm -rf {} +
  boot_guest
  qemu_status=$?
fi

echo "--- guest steps"
cat "$results/steps.log" 2>/dev/null
[ -f "$results/test.log" ] && { echo "--- test program"; cat "$results/test.log"; }
[ -f "$results/extension-unit.log" ] && { echo "--- the extension unit"; cat "$results/extension-unit.log"; }
[ -f "$results/vivid.log" ] && { echo "--- preview against vivid"; cat "$results/vivid.log"; }
[ -f "$results/vivid-controls.log" ] && { echo "--- vivid's controls"; cat "$results/vivid-controls.log"; }
[ -f "$results/two-cameras.log" ] && { echo "--- two identical cameras"; cat "$results/two-cameras.log"; }
[ -f "$results/pipewire-check.log" ] && { echo "--- the preview beside another PipeWire client"; cat "$results/pipewire-check.log"; }
[ -f "$results/other-programs.log" ] && { echo "--- other programs beside Corvane"; cat "$results/other-programs.log"; }
[ -f "$results/timings.log" ] && { echo "--- measured"; cat "$results/timings.log"; }
[ -f "$results/app.log" ] && { echo "--- application"; tail -20 "$results/app.log"; }
[ -s "$results/app-stuck.log" ] && { echo "--- application threads after TERM"; cat "$results/app-stuck.log"; }
echo "--- whole run: $(($(date +%s) - begin)) s"
status=0
if [ "$qemu_status" = 124 ] || [ ! -f "$results/exit-code" ]; then
  [ "$qemu_status" = 124 ] && echo "the guest did not finish in time" || echo "the guest ended without a result"
  tail -30 "$work/console.log"
  status=1
elif [ "$(cat "$results/exit-code")" != 0 ]; then
  status=1
fi
echo "--- checks"
while read -r name; do
  if grep -q "^PASS $name\(:\|$\)" "$results/checks.log" 2>/dev/null; then
    echo "passed: $name"
  elif grep -q "^FAIL $name\(:\|$\)" "$results/checks.log" 2>/dev/null; then
    echo "FAILED: $(grep "^FAIL $name\(:\|$\)" "$results/checks.log")"
    status=1
  else
    echo "FAILED: $name did not run"
    status=1
  fi
done <"$results/expected-checks"
[ "$status" = 0 ] || { echo "--- guest log"; tail -40 "$results/guest.log" 2>/dev/null; }
exit "$status"
