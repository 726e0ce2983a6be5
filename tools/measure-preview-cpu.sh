#!/usr/bin/env bash
# Measures what the live preview costs, against a bare GStreamer pipeline of the same kind of
# frames measured in the same run. For each size (640x480, 1280x720) and format (YUYV, MJPEG) at
# 30 frames a second:
#   - Corvane (its test build, which answers a few commands on standard input) on a virtual X
#     display with one simulated camera that streams in that format and size, selected; the
#     preview decodes and converts its frames through the same pipeline a real camera's take;
#   - the reference: gst-launch-1.0 with videotestsrc producing the same format and size (for
#     MJPEG encoded with jpegenc), decoded where needed, videoconvert, ximagesink.
# Each process's CPU time comes from /proc/<pid>/stat. Prints the share of one core for both,
# their ratio, and the frames per second Corvane's preview painted.
#   tools/measure-preview-cpu.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-15}
app="$build/tests/system/CorvaneUnderTest"
here="$(cd "$(dirname "$0")/.." && pwd)"
base_model="$here/src/simulator/models/basic-webcam.json"
[ -x "$app" ] || { echo "measure: $app is not built" >&2; exit 1; }
command -v gst-launch-1.0 >/dev/null || { echo "measure: gst-launch-1.0 is missing (package gstreamer1.0-tools)" >&2; exit 1; }
gst-inspect-1.0 ximagesink >/dev/null 2>&1 || { echo "measure: ximagesink is missing (package gstreamer1.0-x)" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${ref_pid:-}" ] && kill "$ref_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
read -r number <"$work/display"
export DISPLAY=":$number"

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now() { date +%s.%N; }
share() { awk -v c0="$1" -v c1="$2" -v t0="$3" -v t1="$4" -v hz="$ticks" 'BEGIN { printf "%.1f", 100 * (c1 - c0) / hz / (t1 - t0) }'; }

# Corvane's preview of a simulated camera streaming FORMAT at WIDTHxHEIGHT; prints "cpu fps".
measure_corvane() {
  local format=$1 width=$2 height=$3
  local model="$work/model-$format-$width.json"
  sed "0,/{/s//{\n  \"streamFormat\": \"$format\", \"streamSize\": [$width, $height],/" "$base_model" >"$model"
  rm -f "$work/in" "$work/out"
  mkfifo "$work/in" "$work/out"
  QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION:-none} \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    "$app" "--simulate=$model" <"$work/in" >"$work/out" 2>"$work/err" &
  app_pid=$!
  exec 4>"$work/in" 5<"$work/out"
  ask() { echo "$1" >&4; read -r -t 30 answer <&5; echo "$answer"; }
  until [ "$(ask exposed)" = "ok 1" ]; do sleep 0.2; done
  ask "select 0" >/dev/null
  sleep 3 # the pipeline starts and settles
  local c0 f0 t0 c1 f1 t1
  c0=$(cpu_of "$app_pid"); f0=$(ask frames | awk '{print $2}'); t0=$(now)
  sleep "$seconds"
  c1=$(cpu_of "$app_pid"); f1=$(ask frames | awk '{print $2}'); t1=$(now)
  ask quit >/dev/null || true
  exec 4>&- 5<&-
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  echo "$(share "$c0" "$c1" "$t0" "$t1") $(awk -v f0="$f0" -v f1="$f1" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", (f1 - f0) / (t1 - t0) }')"
}

# The bare pipeline; prints "cpu".
measure_reference() {
  local format=$1 width=$2 height=$3 chain
  if [ "$format" = yuyv ]; then
    chain="videotestsrc is-live=true pattern=ball ! video/x-raw,format=YUY2,width=$width,height=$height,framerate=30/1 ! videoconvert ! ximagesink sync=false"
  else
    chain="videotestsrc is-live=true pattern=ball ! video/x-raw,width=$width,height=$height,framerate=30/1 ! jpegenc quality=85 ! jpegdec ! videoconvert ! ximagesink sync=false"
  fi
  # shellcheck disable=SC2086 # the chain is gst-launch's own argument list
  gst-launch-1.0 -q $chain >/dev/null 2>&1 &
  ref_pid=$!
  sleep 3
  local c0 t0 c1 t1
  c0=$(cpu_of "$ref_pid"); t0=$(now)
  sleep "$seconds"
  c1=$(cpu_of "$ref_pid"); t1=$(now)
  kill "$ref_pid" 2>/dev/null || true
  wait "$ref_pid" 2>/dev/null || true
  ref_pid=
  share "$c0" "$c1" "$t0" "$t1"
}

printf '%-6s %-10s %14s %14s %7s %14s\n' format size "Corvane %core" "pipeline %core" ratio "painted fps"
for size in 640x480 1280x720; do
  width=${size%x*}
  height=${size#*x}
  for format in yuyv mjpeg; do
    read -r app_cpu fps < <(measure_corvane "$format" "$width" "$height")
    ref_cpu=$(measure_reference "$format" "$width" "$height")
    ratio=$(awk -v a="$app_cpu" -v r="$ref_cpu" 'BEGIN { if (r > 0) printf "%.2f", a / r; else print "n/a" }')
    printf '%-6s %-10s %14s %14s %7s %14s\n' "$format" "$size" "$app_cpu" "$ref_cpu" "$ratio" "$fps"
  done
done
echo "(QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION:-none}, ${seconds} s each)"
