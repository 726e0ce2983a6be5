#!/usr/bin/env bash
# Measures what the live preview costs: starts Corvane on a virtual X display with one simulated
# camera selected, lets the preview run for a while and reads the process's CPU time from
# /proc/<pid>/stat. Prints the share of one core and the frames the preview painted per second.
#   tools/measure-preview-cpu.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
app="$build/Corvane.app/Corvane"
model="$(cd "$(dirname "$0")/.." && pwd)/src/simulator/models/basic-webcam.json"
[ -x "$app" ] || { echo "measure: $app is not built" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
read -r number <"$work/display"

mkfifo "$work/in" "$work/out"
DISPLAY=":$number" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION:-none} \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
  CORVANE_TEST_COMMANDS=1 "$app" "--simulate=$model" <"$work/in" >"$work/out" 2>"$work/err" &
app_pid=$!
exec 4>"$work/in" 5<"$work/out"

ask() { echo "$1" >&4; read -r -t 30 answer <&5; echo "$answer"; }

until [ "$(ask exposed)" = "ok 1" ]; do sleep 0.2; done
ask "select 0" >/dev/null
sleep 2 # let the camera start streaming before the window opens

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
frames() { ask frames | awk '{print $2}'; }
cpu0=$(cpu); frames0=$(frames); t0=$(date +%s.%N)
sleep "$seconds"
cpu1=$(cpu); frames1=$(frames); t1=$(date +%s.%N)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$app_pid/status")

awk -v c0="$cpu0" -v c1="$cpu1" -v f0="$frames0" -v f1="$frames1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v rss="$rss" \
  -v gl="${QT_XCB_GL_INTEGRATION:-none}" 'BEGIN {
    wall = t1 - t0
    printf "preview: %.1f s, %.1f frames/s painted, CPU %.1f %% of one core, RSS %.0f MiB (QT_XCB_GL_INTEGRATION=%s)\n",
      wall, (f1 - f0) / wall, 100 * (c1 - c0) / hz / wall, rss / 1024, gl
  }'
ask quit >/dev/null || true
