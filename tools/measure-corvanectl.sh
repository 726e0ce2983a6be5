#!/bin/sh
# Wall time of `corvanectl list` and `corvanectl get` against a bare Qt Core program that only
# starts and exits, measured in the same run and reported as ratios to it. With hyperfine
# installed it does the timing; otherwise each command runs RUNS times and the mean is taken.
#
#   tools/measure-corvanectl.sh [BUILD_DIR] [RUNS]
#
# The simulated cameras stand in for real ones (--simulate: three cameras, looked up as real ones
# are; a command opens and probes only the camera it names); without --simulate the real cameras
# of this machine are listed and read (none on a machine without a USB bus: get then only says so).
set -eu
build=${1:-build}
runs=${2:-30}
ctl="$build/Corvane.app/corvanectl"
bare="$build/bench/bare_qt_core"
for program in "$ctl" "$bare"; do
    [ -x "$program" ] || { echo "missing $program (build first)" >&2; exit 1; }
done
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME="$config"

# mean wall time of one command in milliseconds
mean_ms() {
    start=$(date +%s%N)
    i=0
    while [ "$i" -lt "$runs" ]; do
        "$@" >/dev/null 2>&1 || true
        i=$((i + 1))
    done
    end=$(date +%s%N)
    echo $(( (end - start) / runs / 1000 ))
}

"$bare" >/dev/null 2>&1 # warm the caches once for all
"$ctl" list >/dev/null 2>&1 || true

reference=$(mean_ms "$bare")
printf '%-44s %10s %8s\n' "command" "mean us" "ratio"
report() {
    label=$1; shift
    t=$(mean_ms "$@")
    printf '%-44s %10d %8s\n' "$label" "$t" "$(awk -v a="$t" -v b="$reference" 'BEGIN { printf "%.2f", a / b }')"
}
printf '%-44s %10d %8s\n' "bare Qt Core program (reference)" "$reference" "1.00"
report "corvanectl list (cameras of this machine)" "$ctl" list
report "corvanectl get (cameras of this machine)" "$ctl" get
report "corvanectl --simulate list (3 cameras)" "$ctl" --simulate list
report "corvanectl --simulate get -c ptz" "$ctl" --simulate get -c ptz
report "corvanectl --simulate get -c ptz --json" "$ctl" --simulate get -c ptz --json
