#!/usr/bin/env bash
# Measures what the live preview costs, against a bare GStreamer pipeline showing the same frames,
# measured in the same run. For each size (640x480, 1280x720) and format (YUYV, MJPEG) at 30
# frames a second, one source description makes the frames on both sides:
#   YUYV:  videotestsrc is-live=true pattern=ball ! video/x-raw,format=YUY2,width=W,height=H,framerate=30/1
#   MJPEG: the same test picture in RGB, encoded by jpegenc (a camera's Motion-JPEG stream)
# and each side shows them in a window on a virtual X display:
#   - Corvane (its test build, which answers a few commands on standard input) with its preview
#     fed by that source through the preview's own pipeline: decoding where needed, conversion,
#     the hand-over to the window's thread and the painting, exactly as a real camera's frames;
#   - the reference: gst-launch-1.0 with the source, jpegdec where needed, and one element that
#     converts and scales each frame to the preview's 400x225 BGRx (videoconvertscale, without
#     chroma siting, as the preview's own pipeline does it) into ximagesink: the same job as the
#     preview, done by the bare pipeline, so the ratio shows what the preview adds per frame
#     (the hand-over to the window's thread, the widget's painting, the upload to the display).
#     Where GStreamer has no videoconvertscale (before 1.22), videoconvert and videoscale.
# On X11 the preview puts its frames straight into the window; with CORVANE_MEASURE_PAINTED=1
# each case is measured once more with the widget painting every frame, as on other platforms.
# With CORVANE_MEASURE_PIPEWIRE=TARGET, each round measures one case more: both sides take their
# frames from the PipeWire node TARGET (pipewiresrc target-object=TARGET; its producer, another
# program, is measured on neither side), as the preview does where PipeWire serves the camera.
# Both run at once, over the same seconds, so a shared or throttled machine slows both alike;
# each process's CPU time comes from /proc/<pid>/stat. Prints the share of one core of each,
# their ratio and the frames per second Corvane's preview painted (30: no frame was dropped, so
# no backlog); ROUNDS repeats the whole table, and the median ratio of each case ends it.
#   tools/measure-preview-cpu.sh [build-dir] [seconds] [rounds]
set -euo pipefail
build=${1:-build}
seconds=${2:-15}
rounds=${3:-3}
app="$build/tests/system/CorvaneUnderTest"
here="$(cd "$(dirname "$0")/.." && pwd)"
model="$here/src/simulator/models/basic-webcam.json"
[ -x "$app" ] || { echo "measure: $app is not built" >&2; exit 1; }
command -v gst-launch-1.0 >/dev/null || { echo "measure: gst-launch-1.0 is missing (package gstreamer1.0-tools)" >&2; exit 1; }
gst-inspect-1.0 ximagesink >/dev/null 2>&1 || { echo "measure: ximagesink is missing (package gstreamer1.0-x)" >&2; exit 1; }

if gst-inspect-1.0 videoconvertscale >/dev/null 2>&1; then
  scale="videoconvertscale chroma-mode=none"
else
  scale="videoconvert chroma-mode=none ! videoscale"
fi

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

source_of() { # source_of FORMAT WIDTH HEIGHT
  if [ "$1" = yuyv ]; then
    echo "videotestsrc is-live=true pattern=ball ! video/x-raw,format=YUY2,width=$2,height=$3,framerate=30/1"
  else
    echo "videotestsrc is-live=true pattern=ball ! video/x-raw,width=$2,height=$3,framerate=30/1 ! jpegenc quality=85"
  fi
}

# Corvane's preview and the bare pipeline showing SOURCE's frames (FORMAT says whether they are
# to be decoded), side by side on the same display over the same seconds, so both see the same
# machine: a shared or throttled CPU slows both alike. Prints "corvane-cpu pipeline-cpu fps".
measure_case() {
  local source=$1 format=$2 painted=${3:-} chain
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
  [ -z "$painted" ] || ask "direct off" >/dev/null
  local streaming
  streaming=$(ask "stream $source")
  [ "$streaming" = ok ] || { echo "measure: Corvane's preview did not take the source: $streaming" >&2; cat "$work/err" >&2; exit 1; }

  chain="$source"
  [ "$format" = mjpeg ] && chain="$chain ! jpegdec"
  chain="$chain ! $scale ! video/x-raw,format=BGRx,width=400,height=225 ! ximagesink sync=false"
  # shellcheck disable=SC2086 # the chain is gst-launch's own argument list
  gst-launch-1.0 -q $chain >/dev/null 2>&1 &
  ref_pid=$!

  sleep 3 # both pipelines start and settle
  local a0 r0 f0 t0 a1 r1 f1 t1
  a0=$(cpu_of "$app_pid"); r0=$(cpu_of "$ref_pid"); f0=$(ask frames | awk '{print $2}'); t0=$(now)
  sleep "$seconds"
  a1=$(cpu_of "$app_pid"); r1=$(cpu_of "$ref_pid"); f1=$(ask frames | awk '{print $2}'); t1=$(now)
  kill -0 "$ref_pid" 2>/dev/null || { echo "measure: the reference pipeline ended early: $chain" >&2; exit 1; }
  kill "$ref_pid" 2>/dev/null || true
  wait "$ref_pid" 2>/dev/null || true
  ref_pid=
  ask quit >/dev/null || true
  exec 4>&- 5<&-
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  echo "$(share "$a0" "$a1" "$t0" "$t1") $(share "$r0" "$r1" "$t0" "$t1")" \
    "$(awk -v f0="$f0" -v f1="$f1" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", (f1 - f0) / (t1 - t0) }')"
}

ratio() { awk -v a="$1" -v r="$2" 'BEGIN { if (r > 0) printf "%.2f", a / r; else print "n/a" }'; }

printf '%-5s %-6s %-9s | %8s %8s | %6s | %5s\n' round format size Corvane pipeline ratio fps
declare -A ratios
for round in $(seq 1 "$rounds"); do
  for size in 640x480 1280x720; do
    width=${size%x*}
    height=${size#*x}
    for format in yuyv mjpeg; do
      source=$(source_of "$format" "$width" "$height")
      read -r app_cpu ref_cpu fps < <(measure_case "$source" "$format")
      r=$(ratio "$app_cpu" "$ref_cpu")
      ratios[$format-$size]+="$r "
      printf '%-5s %-6s %-9s | %8s %8s | %6s | %5s\n' "$round" "$format" "$size" "$app_cpu" "$ref_cpu" "$r" "$fps"
      if [ -n "${CORVANE_MEASURE_PAINTED:-}" ]; then
        read -r app_cpu ref_cpu fps < <(measure_case "$source" "$format" painted)
        r=$(ratio "$app_cpu" "$ref_cpu")
        ratios[$format-$size-painted]+="$r "
        printf '%-5s %-6s %-9s | %8s %8s | %6s | %5s  (painted)\n' "$round" "$format" "$size" "$app_cpu" "$ref_cpu" "$r" "$fps"
      fi
    done
  done
  if [ -n "${CORVANE_MEASURE_PIPEWIRE:-}" ]; then
    read -r app_cpu ref_cpu fps < <(measure_case "pipewiresrc target-object=$CORVANE_MEASURE_PIPEWIRE" pipewire)
    r=$(ratio "$app_cpu" "$ref_cpu")
    ratios[pipewire]+="$r "
    printf '%-5s %-6s %-9s | %8s %8s | %6s | %5s\n' "$round" pipewire "node" "$app_cpu" "$ref_cpu" "$r" "$fps"
  fi
done
echo "median ratio of the rounds:"
painted_keys=
[ -z "${CORVANE_MEASURE_PAINTED:-}" ] || painted_keys="yuyv-640x480-painted mjpeg-640x480-painted yuyv-1280x720-painted mjpeg-1280x720-painted"
for key in yuyv-640x480 mjpeg-640x480 yuyv-1280x720 mjpeg-1280x720 ${CORVANE_MEASURE_PIPEWIRE:+pipewire} $painted_keys; do
  # shellcheck disable=SC2086 # one ratio a word
  printf '  %-15s %s\n' "$key" "$(printf '%s\n' ${ratios[$key]} | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
done
echo "(% of one core, both measured over the same seconds; ratio = Corvane / pipeline, whose frames go"
echo " through '$scale' to 400x225;"
echo " QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION:-none}, ${seconds} s each; load at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
