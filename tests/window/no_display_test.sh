#!/usr/bin/env bash
# The real program started where there is no display to show it on, or one that cannot be opened:
# one clear line on standard error and exit status 1, never the toolkit's abort.
# Usage: no_display_test.sh PROGRAM
set -euo pipefail
program=$1
expected='votamberlit: cannot open the display; start it on a desktop, or under xvfb-run'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A display number with no server behind it.
number=4242
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
  number=$((number + 1))
done

failed=0
check() {
  local name=$1
  shift
  local status=0
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne 1 ] || [ "$(cat "$work/err")" != "$expected" ] || [ -s "$work/out" ]; then
    echo "FAIL: $name: exit status $status, standard error:"
    cat "$work/err"
    failed=1
  else
    echo "PASS: $name"
  fi
}
check "no DISPLAY" -u DISPLAY
check "a display that does not exist" DISPLAY=":$number"
exit "$failed"
