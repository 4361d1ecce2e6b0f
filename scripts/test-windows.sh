#!/usr/bin/env bash
# Runs the Windows builds' tests under wine: x86_64 always, i686 only where this wine runs 32-bit
# programs. A wine that cannot run a program may still exit 0 and print nothing, so a build counts
# as tested only when ctest reports tests that ran and passed, never on exit codes alone.
#   scripts/test-windows.sh BUILD_ROOT JOBS
set -euo pipefail
root=$1
jobs=${2:-6}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Prints the number of tests ctest ran in `log` when all of them passed; nothing otherwise.
passed_count() {
  sed -n 's/^100% tests passed, 0 tests failed out of \([0-9][0-9]*\)$/\1/p' "$1"
}

run_suites() {
  local build=$1
  "$here/wine-prefix.sh" "$build/wineprefix"
  local log="$build/ctest.log"
  local status=0
  # No display: a test that wanted one would otherwise open a window on the developer's desktop.
  (cd "$build" && WINEPREFIX="$build/wineprefix" DISPLAY= \
    ctest --output-on-failure -j "$jobs" >"$log" 2>&1) || status=$?
  "$here/wine-prefix.sh" "$build/wineprefix" stop
  tail -n 25 "$log"
  local count
  count=$(passed_count "$log")
  if [ "$status" -ne 0 ] || [ -z "$count" ] || [ "$count" -eq 0 ]; then
    echo "Windows tests in $build: FAILED (see $log)"
    return 1
  fi
  echo "Windows tests in $build: $count passed under wine"
}

run_suites "$(cd "$root/x86_64" && pwd)"

# The texts suite prints its list of tests when it really runs.
i686=$(cd "$root/i686" && pwd)
"$here/wine-prefix.sh" "$i686/wineprefix" >/dev/null
if WINEPREFIX="$i686/wineprefix" DISPLAY= wine "$i686/tests/texts/texts_tests.exe" \
  --gtest_list_tests 2>/dev/null | grep -q ReadInterfaceTextsTest; then
  run_suites "$i686"
else
  "$here/wine-prefix.sh" "$i686/wineprefix" stop
  echo "i686 build compiled; its tests not run: this wine runs no 32-bit programs"
fi
