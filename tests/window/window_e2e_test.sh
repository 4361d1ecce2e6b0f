#!/usr/bin/env bash
# The real program on a virtual X server of its own, driven like a user with xdotool: a template
# typed into the template field and a click on Search give the expected result file next to the
# program; then, during a search of a pipe that is fed slowly, the status line shows the line being
# read, a second click and key presses given meanwhile start no second search, and Escape stops a
# search, leaving the result as it was and the status line empty, even while its input pipe's
# writer or its result pipe's reader has stalled.
# Usage: window_e2e_test.sh PROGRAM
set -euo pipefail
program=$1
skip=77

for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages xvfb, xdotool and imagemagick)"
    exit "$skip"
  fi
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
feeder_pid=
cleanup() {
  if [ -n "$feeder_pid" ]; then kill "$feeder_pid" 2>/dev/null || true; fi
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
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
DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export DISPLAY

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

# The status line as the window shows it now, as bare pixels: a PNG would carry the time it was
# taken, and two shots of the same text would never compare equal.
status_shot() {
  import -window "$window" -crop 207x13+0+126 +repage "$1" 2>/dev/null
}
# True when the status line shows a text other than the one in $1.
shows_another_text() {
  status_shot "$work/now.ppm" || return 1
  [ "$(convert "$work/now.ppm" -format %k info:)" -gt 1 ] || return 1
  ! cmp -s "$1" "$work/now.ppm"
}
# Replaces the text of the field at window point $1 $2 by $3, as a user would.
type_into() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$3"
}

# Once the search has ended its status line holds still on "Search is finished".
holds_still() {
  status_shot "$work/before.ppm" && sleep 0.3 && status_shot "$work/finished.ppm" &&
    cmp -s "$work/before.ppm" "$work/finished.ppm"
}
if ! wait_for 20 holds_still; then
  echo "FAIL: the status line did not settle after the search"
  exit 1
fi
mkfifo "$work/input.fifo"
printf 'C:\\data\\second.txt\r\n' >"$work/second.txt"
type_into 146 22 "$work/input.fifo"
type_into 146 54 "$work/out.txt"
# Feeds the pipe in batches of 256 lines with a pause between them, so that a search of it lasts
# until "$work/stop" appears (or the search closes the pipe); counts the batches in "$work/batches".
start_feeder() {
  rm -f "$work/stop" "$work/batches"
  (
    batch=$(for _ in $(seq 256); do printf 'C:\\data\\n.txt\r\n'; done)
    batches=0
    while [ ! -e "$work/stop" ]; do
      printf '%s\n' "$batch"
      batches=$((batches + 1))
      sleep 0.01
    done
    echo "$batches" >"$work/batches"
  ) >"$work/input.fifo" &
  feeder_pid=$!
}
shows_finished() {
  status_shot "$work/now.ppm" && cmp -s "$work/finished.ppm" "$work/now.ppm"
}
status_is_empty() {
  status_shot "$work/now.ppm" && [ "$(convert "$work/now.ppm" -format %k info:)" -eq 1 ]
}

# The feeder waits for the search to open the pipe: a pipe that nobody writes to when the search
# opens it reads as empty.
start_feeder
xdotool mousemove --window "$window" 249 131 click 1

if ! wait_for 20 shows_another_text "$work/finished.ppm"; then
  echo "FAIL: the status line did not change while the search was reading"
  exit 1
fi
cp "$work/now.ppm" "$work/live.ppm"
# A second search asked for by mouse and by keys while the first one runs.
xdotool mousemove --window "$window" 249 131 click 1
xdotool key --clearmodifiers space Return
touch "$work/stop"
wait "$feeder_pid"
feeder_pid=
# Until the search has ended, a click would be dropped like the ones above, and a line written to
# the pipe would still be read by it.
if ! wait_for 20 shows_finished; then
  echo "FAIL: the search of the pipe did not end after its feeder did"
  exit 1
fi
# Had any of that been kept for later, a second search of the pipe would now read this line, which
# must never reach out.txt. Nothing reads it otherwise, so it is ended below.
(printf 'replayed\r\n') >"$work/input.fifo" &
feeder_pid=$!
type_into 146 22 "$work/second.txt"
xdotool mousemove --window "$window" 249 131 click 1

lines=$(($(cat "$work/batches") * 256))
for _ in $(seq "$lines"); do printf 'n\r\n'; done >"$work/expected-out"
printf 'second\r\n' >>"$work/expected-out"
if ! wait_for 20 cmp -s "$work/expected-out" "$work/out.txt"; then
  echo "FAIL: out.txt is not one search of the pipe followed by one of second.txt:"
  ls -l "$work/out.txt" || true
  tail -c 64 "$work/out.txt" | od -c | tail -n 5 || true
  cat "$work/program.log"
  exit 1
fi
kill "$feeder_pid" 2>/dev/null || true
wait "$feeder_pid" 2>/dev/null || true
feeder_pid=
echo "PASS: the status line was live during the search, and input given meanwhile was dropped"

cp "$work/out.txt" "$work/out-before"
type_into 146 22 "$work/input.fifo"
start_feeder
xdotool mousemove --window "$window" 249 131 click 1
if ! wait_for 20 shows_another_text "$work/finished.ppm"; then
  echo "FAIL: the status line did not change while the second search was reading"
  exit 1
fi
xdotool key --clearmodifiers Escape
if ! wait_for 20 status_is_empty; then
  echo "FAIL: after Escape the status line is not empty"
  exit 1
fi
# The stopped search closed the pipe, so the feeder's next write ends it.
wait "$feeder_pid" || true
feeder_pid=
if ! cmp -s "$work/out-before" "$work/out.txt"; then
  echo "FAIL: Escape left out.txt changed"
  exit 1
fi
echo "PASS: Escape stopped the search, with out.txt as it was and the status line empty"

# Starts a search whose pipe, held by the process $feeder_pid until "$work/stop" appears, stalls,
# presses Escape once the status line shows it reading, and ends the stall. True when the status
# line went empty, as after a stop; $1 says what stalled, for the failure message.
escape_stops_stalled_search() {
  xdotool mousemove --window "$window" 249 131 click 1
  if ! wait_for 20 shows_another_text "$work/finished.ppm"; then
    echo "FAIL: the status line did not change during the search with a stalled $1"
    exit 1
  fi
  xdotool key --clearmodifiers Escape
  local stopped=0
  wait_for 20 status_is_empty || stopped=1
  touch "$work/stop"
  wait "$feeder_pid" || true
  feeder_pid=
  return "$stopped"
}

# A writer that brings one line, then holds the pipe open and writes nothing more.
cp "$work/out.txt" "$work/out-before"
rm -f "$work/stop"
(
  printf 'C:\\data\\stalled.txt\r\n'
  while [ ! -e "$work/stop" ]; do sleep 0.1; done
) >"$work/input.fifo" &
feeder_pid=$!
if ! escape_stops_stalled_search "input pipe"; then
  echo "FAIL: Escape did not stop the search while its input pipe's writer had stalled"
  exit 1
fi
if ! cmp -s "$work/out-before" "$work/out.txt"; then
  echo "FAIL: Escape left out.txt changed after the stalled pipe"
  exit 1
fi
echo "PASS: Escape stopped the search of a stalled pipe, with out.txt as it was"

# A result pipe whose reader takes nothing: the search fills it, then waits on it.
mkfifo "$work/out.fifo"
for _ in $(seq 200000); do printf 'C:\\data\\n.txt\r\n'; done >"$work/many.txt"
type_into 146 22 "$work/many.txt"
type_into 146 54 "$work/out.fifo"
rm -f "$work/stop"
(
  exec 3<>"$work/out.fifo"
  while [ ! -e "$work/stop" ]; do sleep 0.1; done
) &
feeder_pid=$!
if ! escape_stops_stalled_search "result pipe"; then
  echo "FAIL: Escape did not stop the search while its result pipe's reader had stalled"
  exit 1
fi
echo "PASS: Escape stopped the search writing to a stalled pipe"
