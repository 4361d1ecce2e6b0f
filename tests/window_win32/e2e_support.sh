# shellcheck shell=bash
# What both end-to-end runs of the Windows program share: an X server of their own with a window
# manager, a wine prefix proved by starting the probe, and the probe that reads the window back.
# Sourced with `exe`, `probe` and `prefix` set; exits 77 (skipped) when a tool is missing.
: "${exe:?}" "${probe:?}" "${prefix:?}"
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
main_title='VoKolvane/VoTamberlit 1.167B'

for tool in Xvfb xdotool openbox wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

# An X server of our own, on whichever display is free.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# Everything of wine, its server included, starts with this display and none of ctest's pipes.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$scripts/wine-prefix.sh" "$prefix" "$probe" --ready >"$work/prefix.log" 2>&1 ||
  fail "no wine prefix: $(cat "$work/prefix.log")"

# The window's controls as the probe lists them, texts in UTF-8.
probe() {
  wine "$probe" "$1" 2>/dev/null | tr -d '\r' >"$work/probe.txt" || true
  grep -q '^probe done$' "$work/probe.txt" || fail "the window probe did not run"
  grep -v '^probe done$' "$work/probe.txt"
}
field() { probe "$main_title" | sed -n "s/^$1 [^ ]* [^ ]* [^ ]* [^ ]* //p"; }
wait_for() {
  for _ in $(seq 150); do
    if eval "$1"; then return 0; fi
    sleep 0.2
  done
  fail "timed out waiting for: $1"
}


# Sets the text of control `id` of the main window, as pasting would (no key filter).
set_field() {
  # wine reads a program's arguments in this locale's characters.
  LC_ALL=C.UTF-8 wine "$probe" --set "$main_title" "$1" "$2" 2>/dev/null | tr -d '\r' | grep -q '^probe done$' ||
    fail "the probe could not set control $1"
}
