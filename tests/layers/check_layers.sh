#!/usr/bin/env bash
# Fails when a source file includes a layer above its own, Qt outside the Qt window, or the Windows
# headers outside the Windows folders. Usage: check_layers.sh SRC_FOLDER
set -u
src=${1:?usage: check_layers.sh SRC_FOLDER}

# The folders of ours each layer may include, itself among them.
declare -A allowed=(
  [ports]="ports"
  [platform]="ports platform"
  [extraction]="ports platform extraction"
  [texts]="ports platform texts"
  [form]="ports platform extraction texts form"
  [cli]="ports platform extraction cli"
  [window]="ports platform extraction texts form window"
  [window_win32]="ports platform extraction texts form window_win32"
)
layers=" ${!allowed[*]} "

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  layer=${relative%%/*}
  if [[ -z ${allowed[$layer]+set} ]]; then
    fail "$relative: in no known layer"
    continue
  fi
  number=0
  while IFS= read -r line; do
    number=$((number + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
    quote=${BASH_REMATCH[1]}
    header=${BASH_REMATCH[2]}
    if [[ $quote == '"' && $header == */* ]]; then
      target=${header%%/*}
      if [[ $layers == *" $target "* && " ${allowed[$layer]} " != *" $target "* ]]; then
        fail "$relative:$number: $layer includes $header, from a layer it may not use"
      fi
    fi
    if [[ $quote == '<' && $header =~ ^Q[A-Za-z]*(/|$) && $layer != window ]]; then
      fail "$relative:$number: Qt header $header outside src/window"
    fi
    lower=${header,,}
    if [[ $lower =~ ^(windows|winbase|winuser|shellapi|shlobj|commctrl|uxtheme|windowsx)\.h$ ]]; then
      if [[ $relative != platform/win32/* && $layer != window_win32 ]]; then
        fail "$relative:$number: Windows header $header outside platform/win32 and window_win32"
      fi
    fi
  done <"$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) -print0 | sort -z)

if ((failures > 0)); then
  echo "$failures include(s) break the layering"
  exit 1
fi
echo "every include keeps to its layer"
