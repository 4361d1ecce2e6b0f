#!/usr/bin/env bash
# The installed tree: `cmake --install` lays out the program folder, the launcher, the desktop entry
# and the icons; moved elsewhere as a whole, as an unpacked archive would be, the launcher still
# starts the program, which takes result.txt from its own folder; started as the desktop entry's
# "Open with" starts it, the file it names is what Search reads.
# Usage: installed_program_test.sh BUILD_DIR
set -euo pipefail
build=$1
skip=77
for tool in Xvfb xdotool desktop-file-validate; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages xvfb, xdotool and desktop-file-utils)"
    exit "$skip"
  fi
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
expected=(
  bin/votamberlit
  lib/votamberlit/votamberlit
  lib/votamberlit/translations/ru/language.ini
  share/applications/votamberlit.desktop
  share/icons/hicolor/scalable/apps/votamberlit.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x$size/apps/votamberlit.png")
done
for file in "${expected[@]}"; do
  if [ ! -e "$work/prefix/$file" ]; then
    echo "FAIL: $file was not installed"
    cat "$work/install.log"
    exit 1
  fi
done
for size in 16 256; do
  png="$work/prefix/share/icons/hicolor/${size}x$size/apps/votamberlit.png"
  # The PNG header holds the width and height as 4-byte big-endian numbers at offsets 16 and 20.
  actual=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  want="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
  if [ "$actual" != "$want" ]; then
    echo "FAIL: the ${size}-pixel icon measures '$actual'"
    exit 1
  fi
done
desktop-file-validate "$work/prefix/share/applications/votamberlit.desktop"

mv "$work/prefix" "$work/moved"
folder="$work/moved/lib/votamberlit"
printf 'one\r\n' >"$folder/result.txt"

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export DISPLAY
"$work/moved/bin/votamberlit" >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --name '^VoKolvane/VoTamberlit 1\.167B$' | head -n 1)
if [ -z "$window" ]; then
  echo "FAIL: the window did not appear"
  cat "$work/program.log"
  exit 1
fi
# Search has the focus at start, and Return presses it.
xdotool windowfocus --sync "$window"
xdotool key Return
printf 'one\r\none\r\n' >"$work/expected"
for _ in $(seq 200); do
  cmp -s "$work/expected" "$folder/result.txt" && break
  sleep 0.1
done
if ! cmp -s "$work/expected" "$folder/result.txt"; then
  echo "FAIL: the moved program did not search result.txt in its own folder:"
  od -c "$folder/result.txt" | head
  cat "$work/program.log"
  exit 1
fi
echo "PASS: installed, moved, started through the launcher, searched its own result.txt"

# The search's bytes are in place a moment before it commits them: killed in that moment, the
# program's next start would rightly roll them back. The rollback record goes with the commit.
for _ in $(seq 200); do
  compgen -G "$folder/.result.txt.votamberlit-*" >/dev/null || break
  sleep 0.1
done
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=
printf 'two words\r\n' >"$work/opened file.txt"
# The entry's command line as a desktop runs it for one file: %f becomes its path, one argument.
exec_line=$(sed -n 's/^Exec=//p' "$work/moved/share/applications/votamberlit.desktop")
[ "$exec_line" = "votamberlit %f" ] || { echo "FAIL: the entry runs '$exec_line'"; exit 1; }
PATH="$work/moved/bin:$PATH" "${exec_line% %f}" "$work/opened file.txt" >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --name '^VoKolvane/VoTamberlit 1\.167B$' | head -n 1)
[ -n "$window" ] || { echo "FAIL: the window did not appear for a file"; exit 1; }
xdotool windowfocus --sync "$window"
xdotool key Return
printf 'one\r\none\r\ntwo words\r\n' >"$work/expected"
for _ in $(seq 200); do
  cmp -s "$work/expected" "$folder/result.txt" && break
  sleep 0.1
done
if ! cmp -s "$work/expected" "$folder/result.txt"; then
  echo "FAIL: Search did not read the file the program was started with:"
  od -c "$folder/result.txt" | head
  cat "$work/program.log"
  exit 1
fi
echo "PASS: started for a file as the desktop entry starts it, Search read that file"
