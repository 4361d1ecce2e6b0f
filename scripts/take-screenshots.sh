#!/usr/bin/env bash
# Takes the window's pictures for docs/: each program on an X server of its own with openbox, one
# search run on its start values, then the mouse resting on Search until its hint shows.
#   scripts/take-screenshots.sh OUT PROGRAM [LANGUAGE_INI [LOCALE]]
# PROGRAM is the Qt window or a Windows votamberlit.exe (openbox, wine and x11-utils needed) (run under wine, in a prefix beside it,
# with the wine server speaking LOCALE, C.UTF-8 unless given: ru_RU.UTF-8 gives a Cyrillic code
# page, en_US.UTF-8 a Western one). LANGUAGE_INI, when given, is put beside the program.
set -euo pipefail
out=$1
program=$(realpath "$2")
ini=${3:-}
locale=${4:-C.UTF-8}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d /tmp/form-shot-XXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
openbox >/dev/null 2>&1 &
pids+=($!)

folder="$work/VoTamberlit"
mkdir -p "$folder"
cp "$program" "$folder/"
[ -z "$ini" ] || cp "$ini" "$folder/language.ini"
# Input and result start as the same file: the search appends its cut lines to it.
printf 'C:\\data\\notes.txt\r\nC:\\data\\list.txt\r\n' >"$folder/result.txt"
case "$program" in
  *.exe)
    WINEPREFIX="$(dirname "$program")/wineprefix-shots"
    export WINEPREFIX WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    "$here/wine-prefix.sh" "$WINEPREFIX" >/dev/null
    (cd "$folder" && LC_ALL=$locale exec wine "$folder/$(basename "$program")") \
      >"$work/program.log" 2>&1 &
    ;;
  *)
    (cd "$folder" && QT_QPA_PLATFORM=xcb exec "$folder/$(basename "$program")") \
      >"$work/program.log" 2>&1 &
    ;;
esac
pids+=($!)

window=$(timeout 60 xdotool search --sync --name '^VoKolvane/VoTamberlit 1\.167B$' | head -n 1)
[ -n "$window" ] || { echo "the window did not appear"; cat "$work/program.log"; exit 1; }
sleep 2
xdotool mousemove --window "$window" 249 131 click 1
sleep 2
xdotool mousemove --window "$window" 200 150 mousemove --window "$window" 250 131
sleep 3
# The frame's top left: the window manager's border and title bar around the client area.
read -r border _ title _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
client=$(xwininfo -id "$window")
left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$client")
top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$client")
import -window root -crop "420x260+$((left - border))+$((top - title))" +repage "$out"
echo "taken: $out"
