#!/usr/bin/env bash
# Runs both Windows builds' tests under wine, x86_64 and i686, each in a prefix of its own that is
# proved by starting one of that build's programs. A wine that cannot run a program may still exit
# 0 and print nothing, so a build counts as tested only when ctest reports tests that ran and
# passed, never on exit codes alone.
#   scripts/test-windows.sh BUILD_ROOT JOBS
set -euo pipefail
root=$1
jobs=${2:-6}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Prints the number of tests ctest ran in `log` when all of them passed; nothing otherwise.
passed_count() {
  sed -n 's/^100% tests passed, 0 tests failed out of \([0-9][0-9]*\)$/\1/p' "$1"
}

# Prints the number of tests ctest ran in `log`, whatever became of them.
run_count() {
  sed -n 's/^[0-9]*% tests passed, [0-9]* tests failed out of \([0-9][0-9]*\)$/\1/p' "$1"
}

summary=()
run_suites() {
  local build=$1 arch=$2
  "$here/wine-prefix.sh" "$build/wineprefix" "$build/tests/texts/texts_tests.exe" \
    --gtest_list_tests
  local log="$build/ctest.log"
  local status=0
  # No display: a test that wanted one would otherwise open a window on the developer's desktop.
  # The window's end-to-end run starts an X server of its own.
  # The desktop stays open from the first test to the last (see HoldTheDesktop in window_probe).
  local holding="$build/desktop-holder.log"
  WINEPREFIX="$build/wineprefix" WINEDEBUG=-all DISPLAY='' \
    setsid wine "$build/tests/window_win32/window_probe.exe" --hold </dev/null >"$holding" 2>&1 &
  local holder=$!
  for _ in $(seq 100); do grep -q 'holding the desktop' "$holding" && break; sleep 0.1; done
  if ! grep -q 'holding the desktop' "$holding"; then
    echo "Windows tests in $build: the wine desktop could not be held: $(cat "$holding")"
    kill "$holder" 2>/dev/null || true
    return 1
  fi
  (cd "$build" && WINEPREFIX="$build/wineprefix" DISPLAY='' \
    ctest --output-on-failure -j "$jobs" >"$log" 2>&1) || status=$?
  local count
  count=$(passed_count "$log")
  # Wine itself now and then refuses a test process its first window under load (a desktop torn
  # down as the process joins it). A test that failed is run once more, alone, and named in the
  # summary, so that such a hiccup neither passes unseen nor fails the whole run; a test that
  # fails twice fails it.
  if [ "$status" -ne 0 ] && [ -n "$(run_count "$log")" ]; then
    local again="$build/ctest-again.log"
    tail -n 25 "$log"
    status=0
    (cd "$build" && WINEPREFIX="$build/wineprefix" DISPLAY='' \
      ctest --rerun-failed --output-on-failure -j 1 >"$again" 2>&1) || status=$?
    log=$again
    if [ "$status" -eq 0 ] && [ -n "$(passed_count "$again")" ]; then
      count=$(run_count "$build/ctest.log")
      summary+=("$arch: these failed once and passed when run again:")
      summary+=("$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*Passed.*/  \1/p' "$again")")
    fi
  fi
  kill "$holder" 2>/dev/null || true
  "$here/wine-prefix.sh" "$build/wineprefix" stop
  tail -n 25 "$log"
  if [ "$status" -ne 0 ] || [ -z "$count" ] || [ "$count" -eq 0 ]; then
    echo "Windows tests in $build: FAILED (see $log)"
    return 1
  fi
  summary+=("$arch: $count tests passed under wine")
}

failed=0
for arch in x86_64 i686; do
  run_suites "$(cd "$root/$arch" && pwd)" "$arch" || failed=1
done
printf '%s\n' "${summary[@]}"
exit "$failed"
