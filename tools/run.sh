#!/usr/bin/env bash
# Starts Corvane from the build tree with the simulated cameras added to the camera list.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it runs on a virtual X display
# under xvfb-run, where the window cannot be seen but the program runs as it would on a desktop.
set -euo pipefail
build=${1:-build}
app="$build/Corvane.app/Corvane"
if [ ! -x "$app" ]; then
  echo "run.sh: $app is not built; run 'make build' first" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "run.sh: no display; running Corvane on a virtual X display (xvfb-run). Stop it with Ctrl+C." >&2
    echo "run.sh: to see the window, run this on a desktop, or forward X (ssh -X)." >&2
    # Software GL on a virtual display costs far more than Qt's raster painting.
    export QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION:-none}
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$app" --simulate "${@:2}"
  fi
  echo "run.sh: no display and no xvfb-run; install xvfb (tools/install-deps.sh) or run on a desktop" >&2
  exit 1
fi
exec "$app" --simulate "${@:2}"
