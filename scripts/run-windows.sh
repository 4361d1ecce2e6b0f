#!/usr/bin/env bash
# Starts the Windows program under wine on the current display, in a prefix of the build folder,
# at the screen resolution VOT_DPI (96 unless set; 192 shows the window at twice the size).
#   scripts/run-windows.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build-windows/x86_64}" && pwd)
program="$build/src/window_win32/votamberlit.exe"
[ -f "$program" ] || { echo "The Windows program is not built yet ($program is missing)."; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to see the window."
  exit 1
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX="$build/wineprefix-run" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$here/wine-prefix.sh" "$WINEPREFIX" >/dev/null
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${VOT_DPI:-96}" /f \
  >/dev/null 2>&1
# The resolution is read when the prefix's server starts.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
exec wine "$program"
