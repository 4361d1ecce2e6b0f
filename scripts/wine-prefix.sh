#!/usr/bin/env bash
# Makes a wine prefix for the Windows build's tests, kept inside the build folder so that nothing
# depends on this machine's home, and starts its wine server for the tests to share.
#   scripts/wine-prefix.sh PREFIX        make the prefix if needed, start its server, warm up
#   scripts/wine-prefix.sh PREFIX stop   end that prefix's server
# Everything prints "wine prefix ready" last, so a caller can tell it ran.
set -euo pipefail
mkdir -p "$1"
export WINEPREFIX=$(cd "$1" && pwd)
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ "${2:-}" = stop ]; then
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  exit 0
fi

# Makes the prefix; false, with the failing step's output in $log, when a step fails.
make_prefix() {
  rm -rf "$WINEPREFIX"
  # Without a display, so that making the prefix shows no window.
  DISPLAY= wineboot -i >"$log" 2>&1 || return 1
  # A crash ends the program instead of opening the debugger's dialog, which would wait forever.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ \
    /d '' /f >"$log" 2>&1 || return 1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ \
    /d 1 /f >"$log" 2>&1 || return 1
  # A fresh prefix has no fonts of its own; without these "MS Sans Serif" falls back to another.
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>"$log" || return 1
  # Its desktop process began without a display; the next one starts with the caller's.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  touch "$WINEPREFIX/.vot-ready"
}

if [ ! -f "$WINEPREFIX/.vot-ready" ]; then
  # Making a prefix has failed once on a busy machine, leaving half a prefix and no word of why:
  # it is made again from nothing, and each failure shows what its step printed.
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  for attempt in 1 2 3; do
    make_prefix && break
    echo "wine prefix $WINEPREFIX: attempt $attempt failed:" >&2
    tail -n 20 "$log" >&2
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ "$attempt" -eq 3 ]; then exit 1; fi
    sleep 2
  done
fi

# One server for every test, started here rather than by the first test: a server started inside
# ctest keeps its output pipe open and every test waits for it. It goes away 60 s after the last
# program using it.
setsid wineserver -p60 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1
echo "wine prefix ready: $WINEPREFIX"
