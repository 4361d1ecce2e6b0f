#!/usr/bin/env bash
# The Windows program as a user meets it: started under wine on an X server of its own with a
# window manager, driven with xdotool, and read back with the window probe. Checks the window's
# controls and start values, the key filter of the path fields, a search with a template (the
# result's bytes), the error box of a failing search (its title and text), and runs the window's
# in-process tests that need a display (DISPLAY_TESTS_EXE), which a top-level window under wine
# cannot be made without.
#   window_win32_e2e_test.sh VOTAMBERLIT_EXE WINDOW_PROBE_EXE WINE_PREFIX [DISPLAY_TESTS_EXE]
# Exits 77 (skipped) when a tool it needs is missing.
# shellcheck disable=SC2016 # wait_for evaluates its condition, given in single quotes, each time
set -euo pipefail
exe=$1
probe=$2
prefix=$3
display_tests=${4:-}

# shellcheck source=e2e_support.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_support.sh"

program="$work/program"
mkdir -p "$program"
cp "$exe" "$program/votamberlit.exe"
printf 'map(a)\r\nx map(b) y\n\nno match\r\n' >"$program/in.txt"
windows_folder="Z:${program//\//\\}"

setsid wine "$program/votamberlit.exe" >"$work/program.log" 2>&1 </dev/null &
pids+=($!)
program_pid=$!

box_title='VoTamberlit 1.167B'

wait_for 'xdotool search --name "^VoKolvane/VoTamberlit 1\.167B$" >/dev/null'
window=$(xdotool search --name '^VoKolvane/VoTamberlit 1\.167B$' | head -n 1)
wait_for '[ -n "$(field 105)" ]'

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# Replaces the text of the field at (x, y) by typing.
type_into() {
  click "$1" "$2"
  xdotool key --delay 20 Home shift+End BackSpace
  xdotool type --delay 20 "$3"
}

echo "start values"
probe "$main_title" >"$work/start.txt"
cat >"$work/start-expected.txt" <<TABLE
window TForm1 292x140 focus 104
104 Button 207,123 85x17 enabled Search
105 Edit 0,14 292x17 enabled $windows_folder\\result.txt
106 Edit 0,46 292x17 enabled $windows_folder\\result.txt
108 Edit 0,78 150x17 enabled /*\\
109 Edit 152,78 25x17 enabled /*\\
110 Button 0,95 110x15 enabled Number lines as:
111 Button 0,110 135x15 enabled Rewrite result file
112 Button 110,95 95x15 disabled,checked 1, 2, ... 13, .....
113 Button 205,95 87x15 disabled 1, ... 9, 0, 1, ...
114 Button 135,110 112x15 enabled Show result file
115 Edit 247,106 45x17 disabled %n
100 Static 0,126 207x13 enabled 
101 Static 0,0 292x13 enabled Name for searching strings:
102 Static 0,32 292x13 enabled Save in:
103 Static 0,64 180x13 enabled String for read:
107 Static 179,64 97x25 enabled Quorran-programs\\r\\n&& Pelomir labs
116 Static 276,73 16x16 enabled Start Tamberlit
TABLE
diff -u "$work/start-expected.txt" "$work/start.txt" || fail "start values differ"

echo "keys: Tab from Search to Edit1, Shift+Tab back, Return on Search"
printf 'map(z)\n' >"$program/result.txt"
xdotool windowactivate --sync "$window" key Tab
wait_for 'probe "$main_title" | grep -q "^window TForm1 292x140 focus 105$"'
xdotool key shift+Tab
wait_for 'probe "$main_title" | grep -q "^window TForm1 292x140 focus 104$"'
xdotool key Return
wait_for '[ "$(field 100)" = "Search is finished" ]'
printf 'map(z)\nmap(z)\r\n' >"$work/result-expected.txt"
cmp "$work/result-expected.txt" "$program/result.txt" || fail "Return on Search did not append once"

echo "picture"
click 284 81
sleep 1
[ "$(xdotool search --name "^VoKolvane/VoTamberlit 1\.167B$" | wc -l)" -eq 1 ] ||
  fail "the picture started something although there is no Kolvane.exe"
cp "$exe" "$program/Kolvane.exe"
click 284 81
wait_for '[ "$(xdotool search --name "^VoKolvane/VoTamberlit 1\.167B$" | wc -l)" -eq 2 ]'
for started in $(xdotool search --name '^VoKolvane/VoTamberlit 1\.167B$'); do
  [ "$started" = "$window" ] || xdotool windowactivate --sync "$started" key alt+F4
done
wait_for '[ "$(xdotool search --name "^VoKolvane/VoTamberlit 1\.167B$" | wc -l)" -eq 1 ]'

echo "key filter"
type_into 100 22 'a<b>c?d"e%f|g*:h'
wait_for '[ "$(field 105)" = "abcdefg*:h" ]'
type_into 100 54 'x?y'
wait_for '[ "$(field 106)" = "xy" ]'
type_into 75 86 'a?b'
wait_for '[ "$(field 108)" = "a?b" ]'

echo "search with a template"
type_into 100 22 "$windows_folder\\in.txt"
type_into 100 54 "$windows_folder\\out.txt"
type_into 75 86 'map(/*\)'
# Inside CheckBox2's box, well right of its caption.
click 125 117
wait_for 'probe "$main_title" | grep -q "^111 Button .*,checked "'
printf 'a\r\nb\r\n\r\nno match\r\n' >"$work/out-expected.txt"
click 249 131
# The status already reads "Search is finished" from the run before; the result tells this one.
wait_for 'cmp -s "$work/out-expected.txt" "$program/out.txt"'
wait_for '[ "$(field 100)" = "Search is finished" ]'

echo "error box"
type_into 100 54 "$windows_folder"
click 249 131
wait_for 'xdotool search --name "^VoTamberlit 1\.167B$" >/dev/null'
probe "$box_title" >"$work/box.txt"
grep -q '^1 Button .* OK$' "$work/box.txt" || fail "the error box has no OK button"
grep -q ' Static .* File access denied\.$' "$work/box.txt" ||
  fail "the error box does not read 'File access denied.'"
[ "$(field 100)" = "Search is finished" ] || fail "the status line after the failure"
box=$(xdotool search --name "^VoTamberlit 1\.167B$" | head -n 1)
xdotool windowactivate --sync "$box" key Return
wait_for '! xdotool search --name "^VoTamberlit 1\.167B$" >/dev/null'
cmp "$work/out-expected.txt" "$program/out.txt" || fail "the failed search changed the result"

echo "closing"
xdotool windowactivate --sync "$window" key alt+F4
for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end when its window closed"

# The window started beside a language.ini, in each encoding a translator may save it in: its
# captions read back in UTF-8 whatever this system's code page.
source_dir=$(cd "$scripts/.." && pwd)
translation="$source_dir/translations/ru/language.ini"
language_row() {
  local name=$1 expected_button=$2 expected_label2=$3
  echo "language.ini: $name"
  local folder="$work/$name"
  mkdir -p "$folder"
  cp "$exe" "$folder/votamberlit.exe"
  cp "$work/language-$name.ini" "$folder/language.ini"
  setsid wine "$folder/votamberlit.exe" >"$work/program-$name.log" 2>&1 </dev/null &
  local pid=$!
  pids+=("$pid")
  wait_for '[ -n "$(field 105)" ]'
  probe "$main_title" >"$work/$name.txt"
  grep -qxF "104 Button 207,123 85x17 enabled $expected_button" "$work/$name.txt" ||
    fail "$name: Search reads $(grep '^104 ' "$work/$name.txt")"
  grep -qxF "102 Static 0,32 292x13 enabled $expected_label2" "$work/$name.txt" ||
    fail "$name: Label2 reads $(grep '^102 ' "$work/$name.txt")"
  local started
  started=$(xdotool search --name '^VoKolvane/VoTamberlit 1\.167B$' | head -n 1)
  xdotool windowactivate --sync "$started" key alt+F4
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "$name: the program did not end when its window closed"
  return 0
}
# As the zip ships it: Windows-1251.
iconv -f UTF-8 -t CP1251 "$translation" >"$work/language-windows-1251.ini"
cp "$translation" "$work/language-utf-8.ini"
printf '[language]\r\nVobtok=F\xfcr\r\nVolb2=Stra\xdfe:\r\n' >"$work/language-windows-1252.ini"
language_row windows-1251 'Поиск' 'Сохранить в:'
language_row utf-8 'Поиск' 'Сохранить в:'
language_row windows-1252 'Für' 'Straße:'

if [ -n "$display_tests" ]; then
  echo "the window's in-process tests on this display"
  wine "$display_tests" 2>&1 | tr -d '\r' >"$work/display-tests.txt" || true
  if ! grep -q '^\[  PASSED  \] [0-9]* tests\?\.$' "$work/display-tests.txt" ||
    grep -q FAILED "$work/display-tests.txt"; then
    fail "the in-process tests: $(cat "$work/display-tests.txt")"
  fi
fi
echo "window e2e: all checks passed"
