#!/bin/bash
# Runs inside the test guest, chrooted into the host's (read-only) root, as root.
# Environment: CORVANE_BUILD_DIR, CORVANE_SOURCE_DIR, CORVANE_MODEL, CORVANE_RESPONDER,
# CORVANE_LOOPBACK, CORVANE_TEST_PROGRAM (optional), CORVANE_APP (optional),
# CORVANE_EXTENSION_UNIT_PROGRAM with CORVANE_CTL (optional: the extension unit through corvanectl
# and the "More" tab), CORVANE_VIVID_PROGRAM (optional: the preview checks against vivid),
# CORVANE_VIVID_CONTROLS_PROGRAM with CORVANE_VIVID_CTL (optional: vivid's controls through
# corvanectl against v4l2-ctl).
# Results go to /tmp/results: responder.log (every request that reached the camera),
# v4l2-ctl.txt, test.log / app.log / vivid.log, and steps.log (what was done, with times).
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
# make_gadget DIR UDC: a configfs UVC gadget at DIR bound to the controller UDC; sets gadget_node
# to the gadget's own video node (the device side of the camera).
make_gadget() {
  local g="$1" udc="$2" f frame n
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
  # An extension unit with the GUID of Logitech's LED unit (63610682-5070-49ab-b8cc-b3855e8d221f,
  # stored with its first three groups little-endian), the unit the shipped data file logitech.json
  # describes: fed by the processing unit, one control (selector 1). The gadget numbers the unit
  # itself; the responder answers it under that number.
  extension_unit=""
  if mkdir "$f/control/extensions/led" 2>/dev/null; then
    local xu="$f/control/extensions/led"
    printf '\x82\x06\x61\x63\x70\x50\xab\x49\xb8\xcc\xb3\x85\x5e\x8d\x22\x1f' >"$xu/guidExtensionCode" || step "extension unit GUID not writable"
    echo 1 >"$xu/bNumControls" || step "extension unit bNumControls not writable"
    echo 2 >"$xu/baSourceID" || step "extension unit baSourceID not writable"
    echo 1 >"$xu/bmControls" || step "extension unit bmControls not writable"
    extension_unit="$(cat "$xu/bUnitID")"
    step "extension unit $extension_unit, GUID bytes $(od -An -tx1 "$xu/guidExtensionCode" | tr -d ' \n')"
  else
    step "this kernel's UVC gadget takes no extension unit (no control/extensions)"
  fi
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
  echo "$udc" >"$g/UDC" || fail "binding the gadget to $udc"
  find_gadget_node "$udc" || fail "no gadget video node"
  step "gadget bound to $udc, its node $gadget_node"
}
# find_gadget_node UDC: the video node of the gadget bound to that controller.
find_gadget_node() {
  gadget_node=""
  for n in /sys/class/video4linux/video*; do
    case "$(readlink -f "$n")" in */"$1"/*) gadget_node="/dev/$(basename "$n")" ;; esac
  done
  [ -n "$gadget_node" ]
}
# start_responder NODE LOG [OPTION...]: the device side on that gadget node, answering from the
# model; one control is stalled to stand for one the camera claims but refuses. Sets responder.
start_responder() {
  "$CORVANE_RESPONDER" "$CORVANE_MODEL" "$1" "$2" ${CORVANE_STALL:+--stall "$CORVANE_STALL"} \
    ${extension_unit:+--extension-unit "$extension_unit"} "${@:3}" >>"$results/responder.out" 2>&1 &
  responder=$!
  for _ in $(seq 50); do grep -q ready "$2" 2>/dev/null && break; sleep 0.1; done
  grep -q ready "$2" || fail "responder not ready"
}

g=/sys/kernel/config/usb_gadget/corvane
make_gadget "$g" usbip-vudc.0
start_responder "$gadget_node" "$results/responder.log"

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
  # Written as an older Corvane's INI file, which the application takes over into its database
  # at its start.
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
    # An application stuck in the kernel (a control request the USB stack never gives back) does
    # not end on TERM; say where it waits, and do not let it hold the guest until the host's
    # timeout.
    for _ in $(seq 30); do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
    if kill -0 "$app" 2>/dev/null; then
      for task in /proc/"$app"/task/*; do
        echo "thread ${task##*/} $(cat "$task/comm" 2>/dev/null): $(cat "$task/wchan" 2>/dev/null) $(cut -d' ' -f3 "$task/stat" 2>/dev/null)"
        cat "$task/stack" 2>/dev/null
      done >"$results/app-stuck.log" 2>&1
      kill -KILL "$app" 2>/dev/null
      # A thread in an uninterruptible wait outlives even KILL; waiting for it would hold the guest.
      for _ in $(seq 20); do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
    fi
    if kill -0 "$app" 2>/dev/null; then app_status=137; else wait "$app"; app_status=$?; fi
  else
    wait "$app"
    app_status=$?
  fi
  ran=$(awk -v now="$(date +%s.%N)" -v start="$begin" 'BEGIN { printf "%d", now - start }')
  pushes=$(sed -n '/MARK application/,$p' "$results/responder.log" | grep -c '^REQ 21 01 0200 0200 ')
  echo "$pushes" >"$results/app-pushes"
  # Only our signal ends it: an application that ends by itself has not done its job.
  if [ "$app_status" = 137 ]; then
    check application fail "it did not end on TERM within 15 s (threads in app-stuck.log)"
    status=1
  elif [ "$app_status" != 143 ]; then
    check application fail "it ended by itself after ${ran} s with $app_status"
    status=1
  elif [ "$pushes" -lt 3 ]; then
    check application fail "it pushed brightness $pushes times in ${ran} s"
    status=1
  else
    check application pass "brightness pushed $pushes times in ${ran} s"
  fi
fi

# The extension unit, through uvcvideo's raw extension-unit query: the command line as installed
# lists the LED mode and blink frequency the shipped data file describes on the unit found by its
# GUID, sets both (the device side logs each SET_CUR with its data) and reads them back in a run of
# its own; the window's "More" tab then shows them under the data file's name. Passes only when
# both ran and passed and the SET_CURs arrived.
if [ -n "${CORVANE_EXTENSION_UNIT_PROGRAM:-}" ]; then
  if [ -z "$extension_unit" ]; then
    check extension-unit fail "the gadget declared no extension unit"
    status=1
  else
    echo "MARK extension-unit" >>"$results/responder.log"
    CORVANE_RESPONDER_LOG="$results/responder.log" CORVANE_EXTENSION_UNIT="$extension_unit" CORVANE_CTL="$CORVANE_CTL" \
      timeout 300 "$CORVANE_EXTENSION_UNIT_PROGRAM" >"$results/extension-unit.log" 2>&1
    xu_status=$?
    xu_index="$(printf '%02x00' "$extension_unit")"
    xu_sets="$(sed -n '/MARK extension-unit/,$p' "$results/responder.log" | grep "^REQ 21 01 0100 $xu_index 3 ok " | awk '{print $8}' | tr '\n' ' ')"
    xu_missing=""
    for t in CorvanectlListsSetsAndReadsBackTheLedThroughTheRawQuery TheMoreTabShowsTheLedUnderItsDataFilesName; do
      grep -q "^\[       OK \] KernelExtensionUnit\.$t " "$results/extension-unit.log" || xu_missing="$xu_missing $t"
    done
    if [ "$xu_status" = 0 ] && [ -z "$xu_missing" ] && [ -n "$xu_sets" ]; then
      check extension-unit pass "unit $extension_unit took SET_CUR ${xu_sets% } from corvanectl; $(grep '^More tab: ' "$results/extension-unit.log")"
    else
      check extension-unit fail "exit $xu_status, not passed:${xu_missing:- none}, SET_CUR seen: '$xu_sets'"
      status=1
    fi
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

# The preview against a camera that streams: the kernel's virtual video driver, loaded now for
# two devices with the same card name (the USB camera above is gone, and its gadget cannot
# stream: usbip-vudc carries no isochronous transfers). One capture node per device, each with
# the webcam input only.
if [ -n "${CORVANE_VIVID_PROGRAM:-}" ] || [ -n "${CORVANE_VIVID_CONTROLS_PROGRAM:-}" ]; then
  vivid_nodes() {
    for n in /sys/class/video4linux/video*; do
      grep -qx 'vivid-[0-9]*-vid-cap' "$n/name" 2>/dev/null && echo "/dev/$(basename "$n")"
    done
  }
  while read -r m; do
    args=()
    [ "$m" = vivid.ko ] && args=(n_devs=2 node_types=0x1,0x1 num_inputs=1,1)
    insmod "/tmp/modules/$m" "${args[@]}" || step "insmod $m failed"
  done </tmp/modules/later
  for _ in $(seq 100); do [ "$(vivid_nodes | wc -l)" -ge 2 ] && break; sleep 0.1; done
  command -v udevadm >/dev/null && udevadm settle -t 10 2>/dev/null
  step "vivid's capture nodes: $(vivid_nodes | tr '\n' ' ')"
  # gtest_check LOG NAME TEST...: passes when every named test (Suite.Test) in LOG passed.
  gtest_check() {
    local log="$1" name="$2" t missing=""
    shift 2
    for t in "$@"; do grep -q "^\[       OK \] $t " "$log" || missing="$missing $t"; done
    if [ -z "$missing" ]; then check "$name" pass
    else check "$name" fail "not passed:$missing (exit $program_status)"; status=1; fi
  }
  if [ -n "${CORVANE_VIVID_PROGRAM:-}" ]; then
    timeout 300 "$CORVANE_VIVID_PROGRAM" >"$results/vivid.log" 2>&1
    program_status=$?
    gtest_check "$results/vivid.log" vivid-preview VividPreview.ThePreviewShowsTheCamerasTestPattern
    gtest_check "$results/vivid.log" vivid-busy VividPreview.ACameraInUseIsSaidSoAndShownOnceFree
    gtest_check "$results/vivid.log" vivid-two VividPreview.BothIdenticalDevicesAreListedEachOnItsOwnNode \
      VividPreview.TwoIdenticalDevicesEachShowTheirOwnPicture
  fi
  # The driver's own controls: every type vivid offers, listed by the command line as v4l2-ctl lists
  # them, and a value of each type it sets given to `corvanectl set`, read back by v4l2-ctl.
  if [ -n "${CORVANE_VIVID_CONTROLS_PROGRAM:-}" ]; then
    CORVANE_CTL="$CORVANE_VIVID_CTL" timeout 300 "$CORVANE_VIVID_CONTROLS_PROGRAM" >"$results/vivid-controls.log" 2>&1
    program_status=$?
    gtest_check "$results/vivid-controls.log" vivid-controls VividControls.TheListIsTheDriversAsV4l2CtlShowsIt \
      VividControls.ASetOfEachTypeReachesTheDriver
  fi
fi

# Two identical cameras, with the same vendor, product and serial, plugged in at ports 1 and 2
# on controllers of their own (the first camera, unplugged above, stays out: plugging it in again
# fails when a request was still unanswered at the unplug). Each camera's controls must reach its
# own device.
if [ -n "${CORVANE_TEST_PROGRAM:-}" ] && [ -d /sys/devices/platform/usbip-vudc.2 ]; then
  uvc_nodes() {
    for n in /sys/class/video4linux/video*; do
      [ "$(basename "$(readlink -f "$n/device/driver" 2>/dev/null)")" = uvcvideo ] && [ "$(cat "$n/index")" = 0 ] && echo "/dev/$(basename "$n")"
    done
  }
  # The USB device names (ports) of our cameras now present. Shell builtins only: it is polled,
  # and every program started costs much in the emulated machine.
  camera_ports() {
    local d v p
    for d in /sys/bus/usb/devices/*; do
      v=""
      p=""
      { read -r v <"$d/idVendor" && read -r p <"$d/idProduct"; } 2>/dev/null
      [ "$v" = "$vid" ] && [ "$p" = "$pid" ] && echo "${d##*/}"
    done
  }
  # plug_in UDC PORT LOG [OPTION...]: a gadget on that controller, its device side logging to LOG
  # (with the responder's options), attached at that root-hub port; prints the new camera's USB port.
  plug_in() {
    local before after p
    make_gadget "/sys/kernel/config/usb_gadget/corvane-$1" "$1" >&2
    start_responder "$gadget_node" "$3" "${@:4}"
    responders+=("$responder")
    before="$(camera_ports)"
    "$CORVANE_LOOPBACK" "/sys/devices/platform/$1" /sys/devices/platform/vhci_hcd.0 "$2" >>"$results/steps.log" 2>&1 || return 1
    for _ in $(seq 150); do
      after="$(camera_ports)"
      for p in $after; do
        case " ${before//$'\n'/ } " in *" $p "*) ;; *) echo "$p"; return 0 ;; esac
      done
      sleep 0.1
    done
    return 1
  }
  responders=()
  port_a=""
  port_b=""
  # Not in a subshell: the device sides started must be known to stop them.
  # The first of them behaves like a cheap camera: it resets its controls when a stream starts.
  plug_in usbip-vudc.1 1 "$results/camera-a.log" --reset-on-commit >"$results/port-a" && port_a="$(cat "$results/port-a")"
  plug_in usbip-vudc.2 2 "$results/camera-b.log" >"$results/port-b" && port_b="$(cat "$results/port-b")"
  for _ in $(seq 150); do [ "$(uvc_nodes | wc -l)" -ge 2 ] && break; sleep 0.1; done
  command -v udevadm >/dev/null && udevadm settle -t 10 2>/dev/null
  step "two cameras: at '$port_a' and '$port_b', capture nodes $(uvc_nodes | tr '\n' ' ')"
  if [ -n "$port_a" ] && [ -n "$port_b" ]; then
    CORVANE_CAMERAS="$port_a=$results/camera-a.log $port_b=$results/camera-b.log" \
      timeout 180 "$CORVANE_TEST_PROGRAM" --gtest_filter='TwoCameras.*' >"$results/two-cameras.log" 2>&1
    two_status=$?
    if [ "$two_status" = 0 ]; then check two-cameras pass "ports $port_a and $port_b"
    else check two-cameras fail "exit $two_status"; status=1; fi
  else
    check two-cameras fail "the two cameras could not be plugged in ('$port_a', '$port_b')"
    status=1
  fi
  # Other programs beside Corvane, on the first of them: another program's change shows at once
  # (control events, no read tick), and its stream start, which resets this camera, gets the
  # camera's own profile back. Last, as the stream's failing isochronous transfers strain the
  # emulated controller.
  node_at_port() {
    local n
    for n in /sys/class/video4linux/video*; do
      case "$(readlink -f "$n/device")" in */"$1":*) [ "$(cat "$n/index")" = 0 ] && echo "/dev/${n##*/}" ;; esac
    done
  }
  node_a="$([ -n "$port_a" ] && node_at_port "$port_a")"
  if [ -n "$node_a" ]; then
    step "other programs on $node_a"
    CORVANE_CAPTURE_NODE="$node_a" CORVANE_RESPONDER_LOG="$results/camera-a.log" CORVANE_TIMINGS="$results/timings.log" \
      timeout 400 "$CORVANE_TEST_PROGRAM" --gtest_filter='OtherPrograms.*' >"$results/other-programs.log" 2>&1
    others_status=$?
    for pair in control-events:AChangeByAnotherProgramShowsAtOnce restore-on-stream:AStreamStartOfAnotherProgramGetsTheProfileBack; do
      if grep -q "^\[       OK \] OtherPrograms\.${pair#*:} " "$results/other-programs.log"; then check "${pair%%:*}" pass
      else check "${pair%%:*}" fail "OtherPrograms.${pair#*:} did not pass (exit $others_status)"; status=1; fi
    done
  else
    check control-events fail "no capture node for the camera at '$port_a'"
    check restore-on-stream fail "no capture node for the camera at '$port_a'"
    status=1
  fi
  for r in "${responders[@]}"; do kill "$r" 2>/dev/null; done
fi

# The preview beside another PipeWire client: PipeWire and its session manager over vivid's
# devices, last, so that no check before runs with a daemon that takes cameras (the session
# manager opens every capture node it finds). As on a desktop: a session bus, the daemon's
# socket in XDG_RUNTIME_DIR, the session manager's V4L2 monitor finding the nodes through udev.
if [ -n "${CORVANE_VIVID_PROGRAM:-}" ] && [ -n "${CORVANE_PIPEWIRE_CHECK:-}" ]; then
  if ! command -v pipewire >/dev/null || ! command -v wireplumber >/dev/null || ! command -v dbus-daemon >/dev/null; then
    check pipewire-beside fail "pipewire, wireplumber or dbus-daemon is not installed"
    status=1
  else
    bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$results/dbus.pid")"
    export DBUS_SESSION_BUS_ADDRESS="$bus"
    PIPEWIRE_DEBUG=3 pipewire >"$results/pipewire.log" 2>&1 &
    pipewire_pid=$!
    for _ in $(seq 300); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
    # The session manager's seat arbitration (logind) watches these; without them it gives up
    # and quits at its start. A desktop has them; the guest's /run is empty.
    mkdir -p /run/systemd/sessions /run/systemd/seats /run/systemd/users
    WIREPLUMBER_DEBUG=3 wireplumber >"$results/wireplumber.log" 2>&1 &
    wireplumber_pid=$!
    step "PipeWire started (socket: $(ls "$XDG_RUNTIME_DIR" | tr '\n' ' '))"
    CORVANE_PIPEWIRE_CHECK=1 timeout 420 "$CORVANE_VIVID_PROGRAM" \
      --gtest_filter='VividPreview.ThePreviewRunsBesideAnotherPipeWireClient' >"$results/pipewire-check.log" 2>&1
    pipewire_status=$?
    if grep -q '^\[       OK \] VividPreview\.ThePreviewRunsBesideAnotherPipeWireClient ' "$results/pipewire-check.log"; then
      check pipewire-beside pass "$(grep '^at the same time' "$results/pipewire-check.log")"
    else
      check pipewire-beside fail "exit $pipewire_status (pipewire-check.log, pipewire.log, wireplumber.log)"
      status=1
    fi
    kill "$wireplumber_pid" "$pipewire_pid" 2>/dev/null
    kill "$(cat "$results/dbus.pid")" 2>/dev/null
    # Bounded: a daemon that does not end on TERM must not hold the guest until the host's limit.
    for _ in $(seq 50); do kill -0 "$wireplumber_pid" 2>/dev/null || kill -0 "$pipewire_pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$wireplumber_pid" "$pipewire_pid" 2>/dev/null
    unset DBUS_SESSION_BUS_ADDRESS
  fi
fi

if [ -n "${CORVANE_GUEST_EXTRA:-}" ]; then
  bash -c "$CORVANE_GUEST_EXTRA" >"$results/extra.log" 2>&1
fi

kill "$responder" 2>/dev/null
wait "$responder" 2>/dev/null
step "done"
exit $status
