#!/usr/bin/env bash
# Zips the Windows program folder, once per target: the exe (symbols stripped), the README's
# Windows section as a text file with Windows line ends, and the Russian translation in
# Windows-1251, the code page that Windows reads a Russian "language.ini" in.
#   scripts/package-windows.sh BUILD_ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=1.167B

for arch in x86_64 i686; do
  exe="$root/$arch/src/window_win32/votamberlit.exe"
  [ -f "$exe" ] || { echo "no $exe: run make windows first"; exit 1; }
  name="VoTamberlit-$version-windows-$arch"
  stage="$root/package/$name"
  rm -rf "$stage"
  mkdir -p "$stage"
  "$arch-w64-mingw32-strip" -o "$stage/votamberlit.exe" "$exe"
  # The command-line tool, a console program, beside the window.
  "$arch-w64-mingw32-strip" -o "$stage/votamberlit-cut.exe" "$root/$arch/src/cli/votamberlit-cut.exe"
  # The section runs from its heading to the next heading of the same level.
  sed -n '/^## Windows$/,/^## /p' "$source_dir/README.md" | sed '$ { /^## /d }' |
    sed 's/$/\r/' >"$stage/README.txt"
  [ -s "$stage/README.txt" ] || { echo "the README has no Windows section"; exit 1; }
  translation="$source_dir/translations/ru/language.ini"
  if [ -f "$translation" ]; then
    mkdir -p "$stage/translations/ru"
    # Its own comments name the encoding it is in.
    sed -e 's/in UTF-8\./in Windows-1251./' -e 's/в UTF-8\./в Windows-1251./' "$translation" |
      iconv -f UTF-8 -t CP1251 >"$stage/translations/ru/language.ini"
  else
    echo "note: no translations/ru/language.ini in this tree; the zip holds none"
  fi
  rm -f "$root/$name.zip"
  (cd "$root/package" && zip -q -r -X "$root/$name.zip" "$name")
  echo "$root/$name.zip"
done
