#!/usr/bin/env bash
# Starts the built program. Without a display it says so itself, in one line, and exits with 1.
set -euo pipefail
build=${1:-build}
program="$build/src/window/votamberlit"
if [ ! -x "$program" ]; then
  echo "The window is not built yet ($program is missing)."
  exit 1
fi
exec "$program"
