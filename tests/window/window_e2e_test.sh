#!/usr/bin/env bash
# The real program on a virtual X server of its own, driven like a user with xdotool: a template
# typed into the template field and a click on Search give the expected result file next to the
# program. Usage: window_e2e_test.sh PROGRAM
set -euo pipefail
program=$1
skip=77

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages xvfb and xdotool)"
    exit "$skip"
  fi
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Wait up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Xvfb picks a free display number itself and writes it to the descriptor it is given.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! wait_for 20 test -s "$work/display"; then
  echo "FAIL: Xvfb did not start"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# A copy of the program of its own, so that its program directory, and with it the result file,
# lies in the scratch folder.
cp "$program" "$work/votamberlit"
printf 'C:\\data\\notes.txt\r\nC:\\data\\list.txt\r\n' >"$work/result.txt"
"$work/votamberlit" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 20 xdotool search --sync --name '^VoKolvane/VoTamberlit 1\.167B$' | head -n 1)
if [ -z "$window" ]; then
  echo "FAIL: the window did not appear"
  cat "$work/program.log"
  exit 1
fi

# Window-relative points inside the template field and the Search button.
xdotool mousemove --window "$window" 75 86 click 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 'C:\data\/*\.txt'
xdotool mousemove --window "$window" 249 131 click 1

# Both path fields start on result.txt with rewrite off, so the cut lines follow the lines read.
printf 'C:\\data\\notes.txt\r\nC:\\data\\list.txt\r\nnotes\r\nlist\r\n' >"$work/expected"
if ! wait_for 20 cmp -s "$work/expected" "$work/result.txt"; then
  echo "FAIL: result.txt is not as expected:"
  od -c "$work/result.txt" | head -n 20
  cat "$work/program.log"
  exit 1
fi
echo "PASS: the search wrote the expected result file"
