#!/usr/bin/env bash
# Measures Corvane running in the background ("Keep running in the background" on, started as the
# login launcher starts it, with --background) with two simulated cameras, on a virtual X display:
#   1. read and push off: its share of one core and its wake-ups (context switches of all its
#      threads) per second, which should be none beyond the timers set, i.e. none;
#   2. read and push every 0.5 s: the same; the ticks serve the selected camera, so the
#      difference to 1. is what one served camera costs;
#   3. its resident memory against the same program with its window shown and the selected
#      camera's live preview running, measured in the same run (the reference).
# Each process's CPU time comes from /proc/<pid>/stat, its threads' switches from
# /proc/<pid>/task/*/status. Usage: tools/measure-background.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-30}
app="$build/tests/system/CorvaneUnderTest"
here="$(cd "$(dirname "$0")/.." && pwd)"
models=(--simulate="$here/src/simulator/models/basic-webcam.json" --simulate="$here/src/simulator/models/hd-pro-1080p.json")
[ -x "$app" ] || { echo "measure: $app is not built" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
read -r number <"$work/display"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION:-none}
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches_of() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
rss_of() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
now() { date +%s.%N; }

start() { # start ARGUMENT...: the test build with its command channel on fds 4 and 5
  rm -f "$work/in" "$work/out"
  mkfifo "$work/in" "$work/out"
  "$app" "$@" "${models[@]}" <"$work/in" >"$work/out" 2>"$work/err" &
  app_pid=$!
  exec 4>"$work/in" 5<"$work/out"
  until [[ "$(ask visible)" == ok* ]]; do sleep 0.2; done
}
ask() { echo "$1" >&4; local answer; read -r -t 30 answer <&5 || true; echo "$answer"; }
stop() {
  ask quit >/dev/null || true
  exec 4>&- 5<&-
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}
# measure: "cpu-%-of-a-core wakeups-per-second" over the given seconds
measure() {
  local c0 s0 t0 c1 s1 t1
  c0=$(cpu_of "$app_pid"); s0=$(switches_of "$app_pid"); t0=$(now)
  sleep "$seconds"
  c1=$(cpu_of "$app_pid"); s1=$(switches_of "$app_pid"); t1=$(now)
  awk -v c0="$c0" -v c1="$c1" -v s0="$s0" -v s1="$s1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { printf "%.3f %.2f\n", 100 * (c1 - c0) / hz / (t1 - t0), (s1 - s0) / (t1 - t0) }'
}

# The preferences as a user would leave them: the switch on, a camera chosen, no rates.
start
until [ "$(ask exposed)" = "ok 1" ]; do sleep 0.2; done
ask "select 0" >/dev/null
ask "background on" >/dev/null
ask "rates 0 0" >/dev/null
stop

start --background
[ "$(ask visible)" = "ok 0" ] || { echo "measure: the background start showed a window" >&2; exit 1; }
sleep 3
read -r idle_cpu idle_wakeups < <(measure)
background_rss=$(rss_of "$app_pid")
ask "rates 0.5 0.5" >/dev/null
sleep 3
read -r ticking_cpu ticking_wakeups < <(measure)
stop

start
until [ "$(ask exposed)" = "ok 1" ]; do sleep 0.2; done
ask "select 0" >/dev/null
sleep 5
window_rss=$(rss_of "$app_pid")
frames=$(ask frames)
stop

per_camera=$(awk -v a="$ticking_cpu" -v b="$idle_cpu" 'BEGIN { printf "%.3f", a - b }')
echo "background, 2 simulated cameras, read and push off:"
echo "  CPU ${idle_cpu} % of one core (ratio to one core $(awk -v a="$idle_cpu" 'BEGIN { printf "%.5f", a / 100 }'); target <= 0.002)"
echo "  wake-ups ${idle_wakeups} per second (all threads' context switches)"
echo "background, read and push every 0.5 s (the selected camera served):"
echo "  CPU ${ticking_cpu} % of one core; per served camera ${per_camera} % (ratio to one core $(awk -v a="$per_camera" 'BEGIN { printf "%.5f", a / 100 }'))"
echo "  wake-ups ${ticking_wakeups} per second"
echo "memory: background ${background_rss} KiB, window shown with the preview ${window_rss} KiB (preview: ${frames#ok } frames);"
echo "  ratio background / window shown $(awk -v a="$background_rss" -v b="$window_rss" 'BEGIN { printf "%.2f", a / b }')"
echo "(${seconds} s each, QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION}; load at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
