#!/usr/bin/env bash
# Zips the Windows program folder, once per target: the exe (symbols stripped), README.txt for the
# person who unpacks it, and the Russian translation in Windows-1251, the code page a Russian
# Windows editor saves in. Every text file has Windows line ends (CR LF).
#   scripts/package-windows.sh BUILD_ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=1.167B

# `file` with every line ending in CR LF, whatever it ended in before.
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1"; }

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
  crlf "$source_dir/packaging/README-windows.txt" >"$stage/README.txt"
  translation="$source_dir/translations/ru/language.ini"
  if [ -f "$translation" ]; then
    mkdir -p "$stage/translations/ru"
    # Its own comments name the encoding it is in.
    sed -e 's/in UTF-8\./in Windows-1251./' -e 's/в UTF-8\./в Windows-1251./' "$translation" |
      iconv -f UTF-8 -t CP1251 >"$stage/translations/ru/language.ini.lf"
    crlf "$stage/translations/ru/language.ini.lf" >"$stage/translations/ru/language.ini"
    rm "$stage/translations/ru/language.ini.lf"
  else
    echo "note: no translations/ru/language.ini in this tree; the zip holds none"
  fi
  rm -f "$root/$name.zip"
  (cd "$root/package" && zip -q -r -X "$root/$name.zip" "$name")
  echo "$root/$name.zip"
done
