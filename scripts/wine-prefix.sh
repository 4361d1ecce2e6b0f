#!/usr/bin/env bash
# Makes a wine prefix for the Windows build's tests, kept inside the build folder so that nothing
# depends on this machine's home, and starts its wine server for the tests to share. A prefix is
# ready when it starts a program, never because a marker says so: one made before Debian's
# wine32 was installed, for example, fails every program with "could not load kernel32.dll", and is
# made again.
#   scripts/wine-prefix.sh PREFIX [PROGRAM [ARGUMENTS...]]
#       make the prefix if needed, start its server, and prove it by starting PROGRAM (a Windows
#       program that must exit 0; cmd.exe when none is named)
#   scripts/wine-prefix.sh PREFIX stop   end that prefix's server
# Everything prints "wine prefix ready" last, so a caller can tell it ran.
set -euo pipefail
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ "${2:-}" = stop ]; then
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  exit 0
fi
shift
proof=("$@")
[ ${#proof[@]} -gt 0 ] || proof=(cmd /c echo wine prefix works)

log=$(mktemp)
trap 'rm -f "$log"' EXIT

stop_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# Makes the prefix; false, with the failing step's output in $log, when a step fails.
make_prefix() {
  stop_server
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # Without a display, so that making the prefix shows no window.
  DISPLAY='' wineboot -i >"$log" 2>&1 || return 1
  # A crash ends the program instead of opening the debugger's dialog, which would wait forever.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ \
    /d '' /f >"$log" 2>&1 || return 1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ \
    /d 1 /f >"$log" 2>&1 || return 1
  # A fresh prefix has no fonts of its own; without these "MS Sans Serif" falls back to another.
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>"$log" || return 1
  # Its desktop process began without a display; the next one starts with the caller's.
  stop_server
}

# True when the prefix starts the proving program, which exits 0; its output is in $log. The
# program runs without a display, and its server and desktop go with it: a desktop begun without
# a display would otherwise take in the caller's next program, whose window then shows nowhere.
starts_programs() {
  local status=0
  DISPLAY='' wine "${proof[@]}" </dev/null >"$log" 2>&1 || status=$?
  stop_server
  [ "$status" -eq 0 ] && ! grep -q 'could not load' "$log"
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  reason="there is none yet"
elif ! starts_programs; then
  reason="it starts no program ($(grep -m 1 . "$log" || echo 'no output'))"
  echo "wine prefix $WINEPREFIX: $reason; making it again" >&2
else
  reason=
fi

if [ -n "$reason" ]; then
  # Making a prefix has failed once on a busy machine, leaving half a prefix and no word of why:
  # it is made again from nothing, and each failure shows what its step printed.
  for attempt in 1 2 3; do
    if make_prefix && starts_programs; then break; fi
    echo "wine prefix $WINEPREFIX: attempt $attempt failed:" >&2
    tail -n 20 "$log" >&2
    stop_server
    if [ "$attempt" -eq 3 ]; then
      if grep -q 'could not load kernel32.dll' "$log"; then
        echo "this wine cannot start ${proof[0]}: for 32-bit programs install Debian's wine32:i386" \
          "(scripts/install-deps.sh does it)" >&2
      fi
      exit 1
    fi
    sleep 2
  done
fi

# One server for every test, started here rather than by the first test: a server started inside
# ctest keeps its output pipe open and every test waits for it. It goes away 60 s after the last
# program using it.
setsid wineserver -p60 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1
echo "wine prefix ready: $WINEPREFIX"
