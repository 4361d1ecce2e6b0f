#!/usr/bin/env bash
# The Windows program's paths: one given on its command line, as "Open with" gives it, lands in
# the input field; a search whose input and result are named with characters of no single code
# page (Cyrillic, the euro sign, Japanese), and one in a folder whose path is longer than the 259
# characters of the plain form, each typed into the window and written right.
#   window_win32_paths_e2e_test.sh VOTAMBERLIT_EXE WINDOW_PROBE_EXE WINE_PREFIX
# Exits 77 (skipped) when a tool it needs is missing, or when the program still opens its files
# through the ANSI calls, which cannot name them.
# shellcheck disable=SC2016 # wait_for evaluates its condition, given in single quotes, each time
set -euo pipefail
exe=$1
probe=$2
prefix=$3
if ! grep -aq CreateFileW "$exe"; then
  echo "skipped: the program opens its files with CreateFileA, which takes no such names"
  exit 77
fi

# shellcheck source=e2e_support.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_support.sh"

program="$work/program"
mkdir -p "$program"
cp "$exe" "$program/votamberlit.exe"
# Z: is the root of this machine's file system under wine.
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

echo "a path on the command line"
opened=$(windows_path "$work/открыть-€-日本.txt")
# wine reads a program's arguments in this locale's characters.
LC_ALL=C.UTF-8 setsid wine "$program/votamberlit.exe" "$opened" >"$work/program.log" 2>&1 \
  </dev/null &
pids+=($!)
wait_for '[ -n "$(field 105)" ]'
window=$(xdotool search --name '^VoKolvane/VoTamberlit 1\.167B$' | head -n 1)
[ "$(field 105)" = "$opened" ] || fail "the input field reads $(field 105), not $opened"
[ "$(field 106)" = "$(windows_path "$program")\\result.txt" ] ||
  fail "the result field reads $(field 106)"

search_row() {
  local name=$1 input=$2 result=$3
  echo "$name"
  mkdir -p "$(dirname "$input")" "$(dirname "$result")"
  printf 'map(a)\r\nx map(b) y\n' >"$input"
  rm -f "$result"
  set_field 105 "$(windows_path "$input")"
  set_field 106 "$(windows_path "$result")"
  set_field 108 'map(/*\)'
  xdotool mousemove --window "$window" 249 131 click 1
  wait_for '[ -f "$result" ] && [ "$(field 100)" = "Search is finished" ]'
  printf 'a\r\nb\r\n' | cmp - "$result" || fail "$name: the result differs"
}

search_row "names outside every code page" "$work/список-€-日本.txt" "$work/вывод-日本.txt"
long="$work"
while [ ${#long} -lt 300 ]; do long="$long/a-folder-name-of-forty-characters-long-x"; done
search_row "a path of ${#long} characters" "$long/in.txt" "$long/out.txt"
echo "window paths e2e: all checks passed"
