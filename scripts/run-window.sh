#!/usr/bin/env bash
# Starts the built program; says so plainly when there is no display to show it on.
set -euo pipefail
build=${1:-build}
program="$build/src/window/votamberlit"
if [ ! -x "$program" ]; then
  echo "The window is not built yet ($program is missing)."
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to see the window."
  exit 1
fi
exec "$program"
