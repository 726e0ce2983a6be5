#!/bin/bash
# Runs inside the test guest, chrooted into the host's (read-only) root, as root.
# Environment: CORVANE_BUILD_DIR, CORVANE_SOURCE_DIR, CORVANE_MODEL, CORVANE_RESPONDER,
# CORVANE_LOOPBACK, CORVANE_TEST_PROGRAM (optional), CORVANE_APP (optional).
# Results go to /tmp/results: responder.log (every request that reached the camera),
# v4l2-ctl.txt, test.log / app.log, and steps.log (what was done, with times).
set -u
export PATH="$PATH:/usr/sbin:/sbin"
results=/tmp/results
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime XDG_CONFIG_HOME=/tmp/config XDG_DATA_HOME=/tmp/data
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
start=$(date +%s.%N)
step() { echo "$(awk -v now="$(date +%s.%N)" -v start="$start" 'BEGIN { printf "%6.2f", now - start }') $*" | tee -a "$results/steps.log"; }
fail() { step "FAILED: $*"; exit 1; }

# udev, as on a desktop: Qt Multimedia learns of cameras coming and going from its events.
if [ -x /lib/systemd/systemd-udevd ] && [ -z "${CORVANE_NO_UDEV:-}" ]; then
  /lib/systemd/systemd-udevd --daemon >/dev/null 2>&1 && step "udevd started"
fi

# The camera: a configfs UVC gadget whose controls are the model's.
read -r vid pid bitmaps < <("$CORVANE_RESPONDER" --describe "$CORVANE_MODEL") || fail "model"
pu_bits="${bitmaps%%|*}"
ct_bits="${bitmaps##*|}"
g=/sys/kernel/config/usb_gadget/corvane
mkdir "$g" || fail "configfs gadget"
echo "0x$vid" >"$g/idVendor"
echo "0x$pid" >"$g/idProduct"
mkdir -p "$g/strings/0x409"
echo "CORVANE-KERNEL-0001" >"$g/strings/0x409/serialnumber"
echo "Corvane" >"$g/strings/0x409/manufacturer"
echo "Kernel Test Camera" >"$g/strings/0x409/product"
mkdir -p "$g/configs/c.1"
f="$g/functions/uvc.0"
mkdir "$f" || fail "uvc function"
tr ',' '\n' <<<"$pu_bits" >"$f/control/processing/default/bmControls" || step "processing unit bmControls not writable"
tr ',' '\n' <<<"$ct_bits" >"$f/control/terminal/camera/default/bmControls" || step "camera terminal bmControls not writable"
step "controls: processing unit [$(tr '\n' ' ' <"$f/control/processing/default/bmControls")] camera terminal [$(tr '\n' ' ' <"$f/control/terminal/camera/default/bmControls")]"
frame="$f/streaming/uncompressed/u/360p"
mkdir -p "$frame"
echo 640 >"$frame/wWidth"
echo 360 >"$frame/wHeight"
echo 333333 >"$frame/dwFrameInterval"
echo 333333 >"$frame/dwDefaultFrameInterval"
echo $((640 * 360 * 2)) >"$frame/dwMaxVideoFrameBufferSize"
mkdir "$f/streaming/header/h"
ln -s "$f/streaming/uncompressed/u" "$f/streaming/header/h/u"
for c in fs hs ss; do ln -s "$f/streaming/header/h" "$f/streaming/class/$c/h"; done
mkdir "$f/control/header/h"
for c in fs ss; do ln -s "$f/control/header/h" "$f/control/class/$c/h"; done
ln -s "$f" "$g/configs/c.1/uvc.0"
echo usbip-vudc.0 >"$g/UDC" || fail "binding the gadget to usbip-vudc"
gadget_node=""
for n in /sys/class/video4linux/video*; do [ -e "$n" ] && gadget_node="/dev/$(basename "$n")"; done
[ -n "$gadget_node" ] || fail "no gadget video node"
step "gadget bound, its node $gadget_node"

# The device side answers from the model; one control is stalled to stand for one the camera
# claims but refuses.
"$CORVANE_RESPONDER" "$CORVANE_MODEL" "$gadget_node" "$results/responder.log" ${CORVANE_STALL:+--stall "$CORVANE_STALL"} \
  >"$results/responder.out" 2>&1 &
responder=$!
for _ in $(seq 50); do grep -q ready "$results/responder.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$results/responder.log" || fail "responder not ready"

"$CORVANE_LOOPBACK" >>"$results/steps.log" 2>&1 || fail "usbip attach"
step "attached through vhci"
# The capture node of the UVC driver (index 0 of its device; index 1 is the metadata node).
find_capture() {
  capture=""
  for _ in $(seq 150); do
    for n in /sys/class/video4linux/video*; do
      [ "$(basename "$(readlink -f "$n/device/driver" 2>/dev/null)")" = uvcvideo ] || continue
      [ "$(cat "$n/index")" = 0 ] && capture="/dev/$(basename "$n")"
    done
    [ -n "$capture" ] && return 0
    sleep 0.1
  done
  return 1
}
find_capture || fail "uvcvideo did not bind"
step "uvcvideo bound: $capture"
command -v udevadm >/dev/null && udevadm settle -t 10 2>/dev/null
echo "$capture" >"$results/capture-node"

# Every check this run must make is named in $results/expected-checks by the host; each one
# that ran records its outcome in checks.log. The host fails the run when an expected check has
# no "PASS" line, so a check that did not run can never pass silently.
check() { # check NAME pass|fail [reason]
  echo "$(tr a-z A-Z <<<"$2") $1${3:+: $3}" >>"$results/checks.log"
  step "check $1: $2${3:+ ($3)}"
}
status=0

# The application goes first, on the camera as it was plugged in: nothing has unplugged it yet
# (plugging it in again can fail while a request is still unanswered). It needs the camera's
# unique id, which the discovery check writes.
if [ -n "${CORVANE_TEST_PROGRAM:-}" ]; then
  echo "MARK identify" >>"$results/responder.log"
  CORVANE_RESPONDER_LOG="$results/responder.log" CORVANE_CAPTURE_NODE="$capture" \
    timeout 120 "$CORVANE_TEST_PROGRAM" --gtest_filter='KernelCamera.DiscoveryFindsTheCameraBehindItsCaptureNode' \
    >"$results/identify.log" 2>&1
  identify_status=$?
  if [ "$identify_status" = 0 ] && [ -s "$results/unique-id" ]; then check identify pass
  else check identify fail "exit $identify_status, unique id '$(cat "$results/unique-id" 2>/dev/null)'"; status=1; fi
fi
# Its stored push period is half a second and its stored camera this one, so after a few
# seconds the camera must have received the settings several times over.
if [ -n "${CORVANE_APP:-}" ] && [ -x "$CORVANE_APP" ]; then
  id="$(cat "$results/unique-id" 2>/dev/null)"
  mkdir -p "$XDG_CONFIG_HOME/Corvane"
  printf '[General]\nwriteRate=0.5\nlastDevice=%s\n' "$id" >"$XDG_CONFIG_HOME/Corvane/Corvane.ini"
  echo "MARK application" >>"$results/responder.log"
  begin=$(date +%s.%N)
  # Loading the application over 9p in an emulated machine takes seconds of its own, many more
  # on a loaded host: rather than guess a fixed time, let it run until the camera has received
  # three pushes (or two minutes have passed), then end it. (TERM, not INT: a command started
  # in the background of a script ignores INT.)
  "$CORVANE_APP" >"$results/app.log" 2>&1 &
  app=$!
  for _ in $(seq 120); do
    sleep 1
    kill -0 "$app" 2>/dev/null || break
    [ "$(sed -n '/MARK application/,$p' "$results/responder.log" | grep -c '^REQ 21 01 0200 0200 ')" -ge 3 ] && break
  done
  if kill -0 "$app" 2>/dev/null; then
    kill -TERM "$app"
    wait "$app"
    app_status=143
  else
    wait "$app"
    app_status=$?
  fi
  ran=$(awk -v now="$(date +%s.%N)" -v start="$begin" 'BEGIN { printf "%d", now - start }')
  pushes=$(sed -n '/MARK application/,$p' "$results/responder.log" | grep -c '^REQ 21 01 0200 0200 ')
  echo "$pushes" >"$results/app-pushes"
  # Only our signal ends it: an application that ends by itself has not done its job.
  if [ "$app_status" != 143 ]; then
    check application fail "it ended by itself after ${ran} s with $app_status"
    status=1
  elif [ "$pushes" -lt 3 ]; then
    check application fail "it pushed brightness $pushes times in ${ran} s"
    status=1
  else
    check application pass "brightness pushed $pushes times in ${ran} s"
  fi
fi

if command -v v4l2-ctl >/dev/null && [ -e "$capture" ]; then
  v4l2-ctl -d "$capture" --list-ctrls-menus >"$results/v4l2-ctl.txt" 2>&1
  step "v4l2-ctl listed $(grep -c '0x' "$results/v4l2-ctl.txt") controls"
fi
# The test program's checks; its last one unplugs the camera.
if [ -n "${CORVANE_TEST_PROGRAM:-}" ]; then
  echo "MARK test-program" >>"$results/responder.log"
  CORVANE_RESPONDER_LOG="$results/responder.log" CORVANE_CAPTURE_NODE="$capture" \
    timeout 180 "$CORVANE_TEST_PROGRAM" --gtest_filter='KernelCamera.*' >"$results/test.log" 2>&1
  core_status=$?
  if [ "$core_status" = 0 ]; then check core pass; else check core fail "exit $core_status"; status=1; fi
fi

if [ -n "${CORVANE_GUEST_EXTRA:-}" ]; then
  bash -c "$CORVANE_GUEST_EXTRA" >"$results/extra.log" 2>&1
fi

kill "$responder" 2>/dev/null
wait "$responder" 2>/dev/null
step "done"
exit $status
