#!/usr/bin/env bash
# Starts Corvane from the build tree with the simulated cameras added to the camera list.
set -euo pipefail
build=${1:-build}
exec "$build/Corvane.app/Corvane" --simulate "${@:2}"
